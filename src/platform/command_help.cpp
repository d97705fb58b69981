/*
 * Prints the usage or the name and version when the only argument asks for it, so the caller can
 * exit. Any other list, including --help next to other arguments, returns false and prints
 * nothing.
 */
#include "platform/command_help.h"

#include <cstdio>

namespace platform {

bool AnswerHelpOrVersion(const std::vector<std::string>& arguments, std::string_view program, std::string_view usage,
                         std::string_view version) {
  if (arguments.size() != 1) return false;
  if (arguments[0] == "--help") {
    std::fwrite(usage.data(), 1, usage.size(), stdout);
  } else if (arguments[0] == "--version") {
    // %.* with an explicit length because a string_view need not be NUL-terminated.
    std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(), static_cast<int>(version.size()),
                version.data());
  } else {
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace platform
