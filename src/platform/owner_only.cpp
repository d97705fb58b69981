/*
 * Sets the file's mode to owner read and write only, returning empty text or the reason it failed.
 */
#include "platform/owner_only.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string RestrictToOwner(const std::string& path) {
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) return "cannot restrict " + path + ": " + std::strerror(errno);
  return {};
}

}  // namespace platform
