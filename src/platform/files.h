// Files of the console. Drive C of the DOS console is the directory named by
// ZELO_ROOT (default $XDG_DATA_HOME/zelo, else ~/.local/share/zelo); the
// console runs in its vxwork directory, where programs and message files are
// opened by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// opened or is not a plain file (a FIFO or a device is refused at once,
// never waited on).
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

// Gives a file another name in the same file system without ever replacing
// a file of that name (a file kept aside must not overwrite another one).
// Returns an empty text or the error.
std::string RenameWithoutReplacing(const std::string& from, const std::string& to);

// Replaces a file whole: writes a temporary file in the same directory,
// flushes it to disk and renames it over the old one, so that a crash or a
// power cut leaves either the old or the new file, never a truncated one.
// Returns an empty text or the error.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> contents);
// Writes an output a user named (a report's --output): a new path or a plain
// file is replaced whole, as WriteFileAtomically does; anything else there (a
// symbolic link, a device, a pipe) is opened and written as an ordinary open
// would, so a link is written through and a device is never replaced by a
// file. Returns an empty text or the error (a full device says so).
std::string WriteNamedOutput(const std::string& path, std::span<const uint8_t> contents);

// The temporary file of a replacement is named after its target: the
// target's name, ".tmp-" and six letters or digits. A console killed while it
// replaced a file leaves that file behind, beside the whole old one.
// The target's name for such a name, or nothing for any other name.
std::optional<std::string> TargetOfTemporaryName(std::string_view name);
// Removes the temporary files (plain files only) in the directory whose
// target `own` claims; returns how many were removed.
int RemoveAbandonedTemporaries(const std::string& directory,
                               const std::function<bool(std::string_view target)>& own);

// The same, in steps, for a file written piece by piece: Create makes the
// temporary file beside the target, Write adds to it, Commit flushes it and
// renames it over the target. A file never committed is removed when the
// object goes away, and the target is left as it was. Each step returns an
// empty text or the error.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::string Create(const std::string& path);
  std::string Write(std::span<const uint8_t> contents);
  std::string Commit();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void Abandon();
  int fd_ = -1;
  std::string path_;
  std::string temporary_;
};

// A file kept open for reading and writing in place (never truncated, never
// created): fixed-size records are rewritten where they lie.
class UpdateFile {
 public:
  UpdateFile() = default;
  ~UpdateFile();
  UpdateFile(const UpdateFile&) = delete;
  UpdateFile& operator=(const UpdateFile&) = delete;

  bool Open(const std::string& path);  // an existing file only
  bool IsOpen() const { return fd_ >= 0; }
  bool Seek(int64_t offset);
  // Writes all bytes at the current position; false on a short write.
  // A kill never leaves part of one write in the file as long as the bytes
  // lie within one page (see PageSize): the kernel copies a write page by
  // page and stops between pages, never within one.
  bool Write(std::span<const uint8_t> contents);
  // Reads up to size bytes at the offset; fewer at the end of the file.
  std::vector<uint8_t> ReadAt(int64_t offset, std::size_t size);
  // Puts what was written on the disk itself.
  bool Sync();
  bool Close();

 private:
  int fd_ = -1;
};

// The size of a page of the file cache, the unit in which a write reaches a
// file whole or not at all when the writer is killed.
std::size_t PageSize();

// Directories and copies for the session runner, which carries out the
// backup tab's batch file. Nothing here follows a symbolic link out of the
// directory it was found in, and no name is ever handed to a shell.
struct DirectoryEntry {
  enum class Kind { File, Directory, Other };
  std::string name;
  Kind kind = Kind::Other;  // a symbolic link counts as Other
};
// The entries of a directory sorted by name (byte order); nullopt when it is
// not a readable directory.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path);
bool IsDirectory(const std::string& path);
// The identity of this installation, kept in the file at `path`: twelve
// hexadecimal digits drawn from the system's random source the first time
// and kept from then on. Empty with the reason when it can be neither read
// nor made.
std::string InstallationIdentity(const std::string& path, std::string& error);
// Takes the lock of a state directory for as long as the process runs: a
// lock on the file `zelo.lock` there, which holds the PID. Empty text, or
// why not: another process holds it (with its PID), or the file cannot be
// made.
std::string LockStateDirectory(const std::string& directory);
// Whether two paths name the same existing directory (by device and inode,
// however they are spelt or linked).
bool SameDirectory(const std::string& a, const std::string& b);
// Creates one directory (its parent must exist); empty text or the error.
std::string MakeDirectory(const std::string& path);
// Copies a plain file, written beside the target and renamed over it, with
// the source's modification time; empty text or the error. The bytes read
// from the source are added to bytes_copied when given; a copy that would
// take bytes_copied past bytes_allowed stops there, and the target is left
// as it was.
std::string CopyFileReplacing(const std::string& from, const std::string& to, uint64_t* bytes_copied = nullptr,
                              uint64_t bytes_allowed = UINT64_MAX);
// Appends the text to a file, creating it when missing.
bool AppendToFile(const std::string& path, std::string_view text);
// Mount points of removable media, as the desktop mounts them under /media
// or /run/media, in the order they were mounted.
std::vector<std::string> RemovableMediaMounts();

// Plain files in a directory whose name ends in the extension (compared
// without regard to case, as DOS did), sorted by name in byte order.
std::vector<std::string> ListFilesWithExtension(const std::string& directory,
                                                std::string_view extension);

}  // namespace platform
