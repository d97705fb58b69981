#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, std::span<const uint8_t> contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string& StartDirectory() {
  static std::string directory;
  return directory;
}

}  // namespace

void RememberStartDirectory() {
  std::error_code error;
  StartDirectory() = std::filesystem::current_path(error).string();
}

std::string ResolveFromStartDirectory(const std::string& path) {
  if (path.empty() || path[0] == '/' || StartDirectory().empty()) return path;
  return StartDirectory() + "/" + path;
}

std::string DriveRoot() {
  if (const char* root = std::getenv("ZELO_ROOT"); root != nullptr && *root != '\0') return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
    return std::string(data) + "/zelo";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/zelo";
}

std::string HostPath(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' && LowerAscii(path[0]) == 'c') {
    std::string rest = path.substr(2);
    // DOS spells directories in any case; the host tree uses lower case for
    // the console's own directories (vxwork, bin).
    std::size_t slash = rest.find('/', 1);
    if (slash != std::string::npos) {
      std::string directory = rest.substr(0, slash);
      std::transform(directory.begin(), directory.end(), directory.begin(), LowerAscii);
      rest = directory + rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') rest = "/" + rest;
    return DriveRoot() + rest;
  }
  return path;
}

std::string EnterWorkingDirectory() {
  const std::string directory = DriveRoot() + "/vxwork";
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return "cannot create " + directory + ": " + error.message();
  if (::chdir(directory.c_str()) != 0) return ErrnoText("cannot enter " + directory);
  return {};
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, std::size_t max_bytes) {
  const std::optional<ReadOnlyFile> file = ReadOnlyFile::Open(path);
  if (!file) return std::nullopt;
  std::vector<uint8_t> contents(static_cast<std::size_t>(std::min<uint64_t>(max_bytes, file->size())));
  contents.resize(file->ReadAt(0, contents));
  return contents;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return ReadOnlyFile(fd, static_cast<uint64_t>(info.st_size));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadOnlyFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  std::size_t done = 0;
  while (fd_ >= 0 && done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> contents) {
  std::string temporary = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return ErrnoText("cannot create " + temporary);
  bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
  ::fchmod(fd, 0644);
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    std::string error = ErrnoText("cannot write " + path);
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string error = ErrnoText("cannot replace " + path);
    ::unlink(temporary.c_str());
    return error;
  }
  // Make the rename itself durable.
  std::string directory = std::filesystem::path(path).parent_path().string();
  int dir_fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

std::vector<std::string> ListFilesWithExtension(const std::string& directory,
                                                std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (!entry.is_regular_file(error)) continue;
    std::string name = entry.path().filename().string();
    if (name.size() < extension.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < extension.size(); ++i) {
      if (LowerAscii(name[name.size() - extension.size() + i]) != LowerAscii(extension[i])) match = false;
    }
    if (match) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
