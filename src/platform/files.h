// Files of the console. Drive C of the DOS console is the directory named by
// ZELO_ROOT (default $XDG_DATA_HOME/zelo, else ~/.local/share/zelo); the
// console runs in its vxwork directory, where programs and message files are
// opened by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Remembers the directory the console was started in (call first thing in
// main) and resolves a path given by the user (ZELO_KEYS, ZELO_SNAPSHOT)
// against it, since the console later works in its vxwork directory.
void RememberStartDirectory();
std::string ResolveFromStartDirectory(const std::string& path);

// The host directory that stands for drive C.
std::string DriveRoot();
// Maps a DOS path such as "c:\vxwork\save.vxw" (any case of the drive letter,
// either slash) onto the drive root; a plain name stays relative to the
// working directory.
std::string HostPath(std::string_view dos_path);
// Creates <root>/vxwork when missing and makes it the working directory.
// Returns an empty text or the error.
std::string EnterWorkingDirectory();

// Reads at most max_bytes from the start of a file; nullopt when it cannot be
// opened.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, std::size_t max_bytes);
bool FileExists(const std::string& path);  // a plain file

// A plain file held open for reading, as the console keeps the message file
// of its language open. Closed when the object goes away.
class ReadOnlyFile {
 public:
  // Opens a plain file; nullopt when it cannot be opened.
  static std::optional<ReadOnlyFile> Open(const std::string& path);
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The size when the file was opened.
  uint64_t size() const { return size_; }
  // Reads into out from offset; returns the bytes read, fewer at the end of
  // the file (and none past it).
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) const;

 private:
  ReadOnlyFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  uint64_t size_ = 0;
};
bool RemoveFile(const std::string& path);

// Replaces a file whole: writes a temporary file in the same directory,
// flushes it to disk and renames it over the old one, so that a crash or a
// power cut leaves either the old or the new file, never a truncated one.
// Returns an empty text or the error.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> contents);

// Plain files in a directory whose name ends in the extension (compared
// without regard to case, as DOS did), sorted by name in byte order.
std::vector<std::string> ListFilesWithExtension(const std::string& directory,
                                                std::string_view extension);

}  // namespace platform
