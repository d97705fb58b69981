/*
 * Maps the console's drive C onto a host directory and gives the console its file operations
 * there. DOS paths become host paths under DriveRoot, which reads ZELO_ROOT, XDG_DATA_HOME or HOME
 * and resolves relative roots from the directory saved by RememberStartDirectory; that call must
 * come before EnterWorkingDirectory changes into vxwork. Whole files are replaced through
 * ReplacingFile (mkstemp beside the target, write, fsync, rename, sync the directory), and
 * TargetOfTemporaryName and RemoveAbandonedTemporaries recognise what that scheme leaves behind.
 * Reads and in-place updates open only plain files through OpenPlainFile, and errors come back as
 * text, empty on success.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Reads errno at once, so it must be called before anything else can change it, e.g. "cannot enter
// /d/vxwork: No such file or directory".
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Loops because write may take fewer bytes than asked; an interrupted call is retried, while an
// error or a write that takes nothing gives false.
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

// Makes a rename or a new entry in the file's directory durable.
void SyncDirectoryOf(const std::string& path) {
  // A bare name such as "save.vxw" has an empty parent, so "." is synced; failing to open or sync
  // the directory is not reported.
  std::string directory = std::filesystem::path(path).parent_path().string();
  int dir_fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

// Changes only A to Z, whatever the locale; other bytes pass unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Empty until RememberStartDirectory succeeds; read by both ResolveFromStartDirectory and
// FromStartDirectory.
std::string& StartDirectory() {
  static std::string directory;
  return directory;
}

}  // namespace

void RememberStartDirectory() {
  std::error_code error;
  // On failure current_path yields an empty path, so relative paths are later left as given.
  StartDirectory() = std::filesystem::current_path(error).string();
}

std::string ResolveFromStartDirectory(const std::string& path) {
  // Started in /home/u, "keys.txt" becomes "/home/u/keys.txt"; empty and absolute paths come back
  // unchanged.
  if (path.empty() || path[0] == '/' || StartDirectory().empty()) return path;
  return StartDirectory() + "/" + path;
}

namespace {

// A relative ZELO_ROOT names a directory from where the program was
// started: the console works in vxwork below it, so every later use must
// still find it from there.
std::string FromStartDirectory(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string base = StartDirectory();
  // Before the console changes directory, the current directory is still the start directory.
  if (base.empty()) {
    std::error_code error;
    base = std::filesystem::current_path(error).string();
  }
  return base.empty() ? path : base + "/" + path;
}

}  // namespace

// ZELO_ROOT wins when set and non-empty, then an absolute XDG_DATA_HOME (XDG_DATA_HOME=/d gives
// "/d/zelo"), then HOME; with HOME unset the root is "./.local/share/zelo" made absolute from the
// start directory.
std::string DriveRoot() {
  if (const char* root = std::getenv("ZELO_ROOT"); root != nullptr && *root != '\0')
    return FromStartDirectory(root);
  // The base directory rules take only absolute paths from XDG_DATA_HOME.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return std::string(data) + "/zelo";
  const char* home = std::getenv("HOME");
  return FromStartDirectory(std::string(home != nullptr ? home : ".") + "/.local/share/zelo");
}

// Trace: "C:\VXWORK\Save.vxw" becomes "C:/VXWORK/Save.vxw", rest "/VXWORK/Save.vxw", first
// directory lowered to "/vxwork", result root + "/vxwork/Save.vxw"; the file name keeps its case.
// Other drive letters only get their slashes turned.
std::string HostPath(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' && LowerAscii(path[0]) == 'c') {
    std::string rest = path.substr(2);
    // DOS spells directories in any case; the host tree uses lower case for
    // the console's own directories (vxwork, bin).
    std::size_t slash = rest.find('/', 1);
    // The search starts at 1 to step over the leading slash; "c:save" has no second slash and
    // becomes root + "/save".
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
  // create_directories also succeeds when the directory already exists; after the chdir, plain
  // names open inside vxwork.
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
  // The buffer is sized from the size at open; if the file shrank, ReadAt returns less and the
  // vector is cut to it. An empty file gives an empty vector, not nullopt.
  std::vector<uint8_t> contents(static_cast<std::size_t>(std::min<uint64_t>(max_bytes, file->size())));
  contents.resize(file->ReadAt(0, contents));
  return contents;
}

namespace {

// Opens a file the console reads or updates, refusing at once anything but
// a plain file: opening a FIFO would wait for a writer for ever, and a
// device is no file of the console's. The open itself does not wait
// (O_NONBLOCK) and takes no terminal (O_NOCTTY); the descriptor of a plain
// file is then made blocking again. -1 with errno set when refused.
int OpenPlainFile(const std::string& path, int flags) {
  // O_NONBLOCK lets an open of a FIFO with no writer return at once instead of waiting.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    // EINVAL marks "not a plain file"; CopyFileReplacing tests for it to word its message.
    errno = EINVAL;
    return -1;
  }
  // Clears O_NONBLOCK so later reads and writes wait as ordinary file calls do.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a plain file counts; a directory or a missing path gives
  // false.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
  int fd = OpenPlainFile(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // The size is taken once here; later growth of the file is not seen by size().
  return ReadOnlyFile(fd, static_cast<uint64_t>(info.st_size));
}

// The source is left with -1, so only one object ever closes the descriptor.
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

// pread leaves the file offset alone, which lets the method be const. Example: size 100, offset
// 90, a 32-byte span returns 10.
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

std::string RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // A second link fails when the name is taken; only then is the old name
  // let go, so that at every moment the file has at least one name.
  if (::link(from.c_str(), to.c_str()) != 0) return to + ": " + std::strerror(errno);
  // When this unlink fails, the file keeps both names and the error names the old one.
  if (::unlink(from.c_str()) != 0) return from + ": " + std::strerror(errno);
  return {};
}

namespace {

// What mkstemp puts in place of its six X's.
constexpr std::string_view kTemporaryMark = ".tmp-";
// Six, to match the six X's that Create hands to mkstemp.
constexpr std::size_t kTemporaryLetters = 6;

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Trace: "save.vxw.tmp-a1B2c3" has 19 characters, the mark sits at 8, the letters pass, and
// "save.vxw" is returned; ".tmp-abcdef" alone gives nothing, since the target would be empty.
std::optional<std::string> TargetOfTemporaryName(std::string_view name) {
  const std::size_t tail = kTemporaryMark.size() + kTemporaryLetters;
  if (name.size() <= tail) return std::nullopt;
  const std::size_t mark = name.size() - tail;
  if (name.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return std::nullopt;
  const std::string_view letters = name.substr(mark + kTemporaryMark.size());
  if (!std::all_of(letters.begin(), letters.end(), IsLetterOrDigit)) return std::nullopt;
  return std::string(name.substr(0, mark));
}

int RemoveAbandonedTemporaries(const std::string& directory,
                               const std::function<bool(std::string_view target)>& own) {
  const auto entries = ListDirectory(directory);
  if (!entries) return 0;
  int removed = 0;
  for (const DirectoryEntry& entry : *entries) {
    // Symbolic links and directories are never removed, whatever their name.
    if (entry.kind != DirectoryEntry::Kind::File) continue;
    const std::optional<std::string> target = TargetOfTemporaryName(entry.name);
    if (target && own(*target) && RemoveFile(directory + "/" + entry.name)) ++removed;
  }
  // The added "/." makes SyncDirectoryOf sync the directory itself; it is synced only when
  // something was removed.
  if (removed > 0) SyncDirectoryOf(directory + "/.");
  return removed;
}

std::size_t PageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  // 4096 is used when sysconf gives no size.
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> contents) {
  ReplacingFile file;
  std::string error = file.Create(path);
  // Each step runs only after the one before succeeded; a failed step has already removed the
  // temporary, so the target is left as it was.
  if (error.empty()) error = file.Write(contents);
  if (error.empty()) error = file.Commit();
  return error;
}

std::string WriteNamedOutput(const std::string& path, std::span<const uint8_t> contents) {
  struct stat found {};
  // lstat does not follow a link, so a link is written through below instead of being replaced;
  // only a missing path (ENOENT) is created anew.
  if (::lstat(path.c_str(), &found) != 0) {
    if (errno != ENOENT) return ErrnoText("cannot write " + path);
    return WriteFileAtomically(path, contents);
  }
  if (S_ISREG(found.st_mode)) return WriteFileAtomically(path, contents);
  if (S_ISDIR(found.st_mode)) return "cannot write " + path + ": it is a directory";
  // Reached for links, devices and pipes; O_TRUNC empties what the open reaches.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoText("cannot write " + path);
  const bool written = WriteAll(fd, contents);
  // Saved because close may change errno; a close error is reported only when the writes
  // succeeded, else the write's error is.
  const int write_errno = errno;
  if (::close(fd) != 0 && written) return ErrnoText("cannot write " + path);
  if (!written) {
    errno = write_errno;
    return ErrnoText("cannot write " + path);
  }
  return {};
}

ReplacingFile::~ReplacingFile() { Abandon(); }

void ReplacingFile::Abandon() {
  // Returns at once when nothing is open, so calling it again or from the destructor does no harm.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

std::string ReplacingFile::Create(const std::string& path) {
  Abandon();
  path_ = path;
  // "save.vxw" gets "save.vxw.tmp-XXXXXX"; mkstemp rewrites the X's inside temporary_, so it then
  // holds the real name used by unlink and rename.
  temporary_ = path + std::string(kTemporaryMark) + std::string(kTemporaryLetters, 'X');
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0) return ErrnoText("cannot create " + temporary_);
  ::fchmod(fd_, 0644);
  return {};
}

std::string ReplacingFile::Write(std::span<const uint8_t> contents) {
  if (fd_ < 0) return "cannot write " + path_ + ": not open";
  // After a failed write the temporary is gone, so a later Commit reports "not open".
  if (!WriteAll(fd_, contents)) {
    std::string error = ErrnoText("cannot write " + path_);
    Abandon();
    return error;
  }
  return {};
}

std::string ReplacingFile::Commit() {
  if (fd_ < 0) return "cannot write " + path_ + ": not open";
  // The data is flushed before the rename, so the new name never points at contents not yet on
  // disk. fd_ is cleared first so no later Abandon closes the descriptor twice, which is why the
  // temporary is unlinked here by hand.
  const bool synced = ::fsync(fd_) == 0;
  const int fd = fd_;
  fd_ = -1;
  if (!(::close(fd) == 0 && synced)) {
    std::string error = ErrnoText("cannot write " + path_);
    ::unlink(temporary_.c_str());
    return error;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::string error = ErrnoText("cannot replace " + path_);
    ::unlink(temporary_.c_str());
    return error;
  }
  // Without this sync the rename itself could be lost in a crash.
  SyncDirectoryOf(path_);
  return {};
}

UpdateFile::~UpdateFile() { Close(); }

bool UpdateFile::Open(const std::string& path) {
  Close();
  // O_RDWR without O_CREAT or O_TRUNC: a missing file fails and the contents stay.
  fd_ = OpenPlainFile(path, O_RDWR);
  return fd_ >= 0;
}

bool UpdateFile::Seek(int64_t offset) {
  // lseek returns the new offset, so comparing it with the one asked for catches its failure;
  // negative offsets are refused before it.
  return fd_ >= 0 && offset >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset;
}

bool UpdateFile::Write(std::span<const uint8_t> contents) { return fd_ >= 0 && WriteAll(fd_, contents); }

std::vector<uint8_t> UpdateFile::ReadAt(int64_t offset, std::size_t size) {
  std::vector<uint8_t> contents(size);
  std::size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t n = ::pread(fd_, contents.data() + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  contents.resize(done);
  return contents;
}

// fdatasync puts the data and the size on disk, not every time stamp.
bool UpdateFile::Sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

// Nothing open counts as success; fd_ is cleared first so a failed close is never tried again.
bool UpdateFile::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::directory_iterator it(path, error);
  if (error) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  for (const auto& entry : it) {
    DirectoryEntry listed;
    listed.name = entry.path().filename().string();
    // symlink_status does not follow links, so a link stays Other; an entry whose status cannot be
    // read is left out.
    const auto status = entry.symlink_status(error);
    if (error) continue;
    if (std::filesystem::is_regular_file(status)) listed.kind = DirectoryEntry::Kind::File;
    else if (std::filesystem::is_directory(status)) listed.kind = DirectoryEntry::Kind::Directory;
    entries.push_back(std::move(listed));
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string LockStateDirectory(const std::string& directory) {
  const std::string path = directory + "/zelo.lock";
  // Kept open until the process ends, however it ends: the lock goes with it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoText("cannot make the lock " + path);
  // LOCK_NB makes a held lock fail at once rather than wait; the descriptor is never closed on
  // success, so the lock lasts until the process ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    // Reading one byte short of the zeroed buffer keeps it terminated: "1234\n" gives PID 1234, an
    // empty file gives no PID in the message.
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    const long holder = got > 0 ? std::atol(text) : 0;
    return "another console" + (holder > 0 ? " (PID " + std::to_string(holder) + ")" : std::string()) +
           " works on the files in " + directory + "; only one may run on them at a time";
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Truncating first keeps a longer old PID from leaving digits behind, as when "987\n" replaces
  // "12345\n".
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    return ErrnoText("cannot write the lock " + path);
  return {};
}

std::string InstallationIdentity(const std::string& path, std::string& error) {
  constexpr std::size_t kDigits = 12;
  const auto is_identity = [](std::string_view text) {
    return text.size() == kDigits && std::all_of(text.begin(), text.end(), [](char c) {
             return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
  };
  // Trailing line ends are stripped; anything but exactly twelve lowercase hexadecimal digits is
  // replaced by a new identity.
  if (const auto kept = ReadFileBytes(path, 64)) {
    std::string text(kept->begin(), kept->end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (is_identity(text)) return text;
  }
  // Six random bytes, each written as two digits, high half first: a byte 0x3f gives "3f".
  uint8_t random[kDigits / 2];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    error = ErrnoText("no random bytes for the installation identity");
    return {};
  }
  std::string identity;
  for (const uint8_t byte : random) {
    identity += "0123456789abcdef"[byte >> 4];
    identity += "0123456789abcdef"[byte & 15];
  }
  const std::string text = identity + "\n";
  error = WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // An identity is returned only once saved, so the next run reads back the same one.
  return error.empty() ? identity : std::string();
}

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return ErrnoText("cannot make " + path);
  SyncDirectoryOf(path);
  return {};
}

std::string CopyFileReplacing(const std::string& from, const std::string& to, uint64_t* bytes_copied,
                              uint64_t bytes_allowed) {
  // O_NOFOLLOW makes a source that is a symbolic link fail instead of being followed.
  const int in = OpenPlainFile(from, O_RDONLY | O_NOFOLLOW);
  if (in < 0) return errno == EINVAL ? "cannot read " + from + ": not a plain file" : ErrnoText("cannot read " + from);
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    ::close(in);
    return ErrnoText("cannot read " + from);
  }
  ReplacingFile out;
  std::string error = out.Create(to);
  std::vector<uint8_t> buffer(64 * 1024);
  while (error.empty()) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // An error is set and the next line leaves the loop; a read of zero bytes is the end of the
    // file.
    if (n < 0) error = ErrnoText("cannot read " + from);
    if (n <= 0) break;
    // Example: with 10485760 bytes allowed and a 65536-byte chunk that passes them, the copy
    // stops, reports "10 MB", and the uncommitted temporary is removed by the destructor; the
    // count still includes that chunk. With no counter given, each chunk is checked alone.
    const uint64_t before = bytes_copied != nullptr ? *bytes_copied : 0;
    if (bytes_copied != nullptr) *bytes_copied += static_cast<uint64_t>(n);
    // Counted as it goes: one large file is stopped inside, not after.
    if (before + static_cast<uint64_t>(n) > bytes_allowed) {
      error = "stopped after " + std::to_string(bytes_allowed >> 20) + " MB: more than the copying allowed";
      break;
    }
    error = out.Write(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(in);
  if (!error.empty()) return error;
  error = out.Commit();
  if (!error.empty()) return error;
  // DOS copies keep the date of the source.
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  // The times are set on the target after the rename; a failure to set them is not reported.
  return {};
}

bool AppendToFile(const std::string& path, std::string_view text) {
  // O_APPEND puts each write at the current end, even when another process appends too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return (::close(fd) == 0) && ok;
}

// ".vxw" matches "SAVE.VXW"; only the last characters are compared, so an empty extension matches
// every plain file. A directory that cannot be read gives an empty list.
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

std::vector<std::string> RemovableMediaMounts() {
  std::vector<std::string> mounts;
  std::ifstream table("/proc/self/mounts");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string device;
    std::string mount_point;
    if (!(fields >> device >> mount_point)) continue;
    // The table writes blanks and other awkward bytes as octal escapes.
    std::string decoded;
    for (std::size_t i = 0; i < mount_point.size(); ++i) {
      // "/media/u/MY\040DISK" becomes "/media/u/MY DISK"; a backslash not followed by three octal
      // digits is kept as it is.
      if (mount_point[i] == '\\' && i + 3 < mount_point.size()) {
        const std::string digits = mount_point.substr(i + 1, 3);
        if (digits.find_first_not_of("01234567") == std::string::npos) {
          decoded += static_cast<char>(std::stoi(digits, nullptr, 8));
          i += 3;
          continue;
        }
      }
      decoded += mount_point[i];
    }
    // rfind at position 0 tests for a prefix only.
    if (decoded.rfind("/media/", 0) == 0 || decoded.rfind("/run/media/", 0) == 0) mounts.push_back(decoded);
  }
  return mounts;
}

}  // namespace platform
