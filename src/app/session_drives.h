// The drives of the batch file on this PC: C: is the console's drive root
// ($ZELO_ROOT), A: the directory named by ZELO_DRIVE_A (the floppy drive's
// stand-in), D: the one named by ZELO_DRIVE_D, else the first removable
// medium mounted under /media or /run/media (the USB stick). Each drive has
// its own current directory, as under DOS.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/dos_path.h"

namespace session {

struct MappedPath {
  std::string path;   // the host path; empty when the drive has none
  std::string error;  // why the drive has no directory on this PC
  bool ok() const { return error.empty(); }
};

// The path of the entry that a DOS name stands for in a host directory:
// the exact spelling first, else the first that differs only in case, else
// the name as given. An entry that is neither a file nor a directory (a
// symbolic link on a medium could lead anywhere) is an error.
MappedPath EntryPath(const std::string& directory, const std::string& name);

class SessionDrives {
 public:
  // Looks the drives up now (a stick may have been put in since the last
  // batch file).
  static SessionDrives FromEnvironment();
  explicit SessionDrives(std::map<char, MappedPath> roots);

  char current_drive() const { return current_drive_; }
  // The host path of a DOS path. Every part that exists is taken with the
  // spelling it has on the disk (names compare without regard to case); a
  // part that does not exist keeps the spelling given.
  MappedPath Resolve(const DosPath& path) const;
  // The host path of the directory a path names, with the pattern or name
  // of its last part left apart (for "copy c:\vxwork\*.usr").
  MappedPath ResolveParent(const DosPath& path, std::string& last_part) const;

  // "cd": an empty text, or why not.
  std::string ChangeDirectory(const DosPath& path);
  // "a:": an empty text, or why not.
  std::string ChangeDrive(char drive);

 private:
  MappedPath Root(char drive) const;
  MappedPath Walk(char drive, bool from_root, const std::vector<std::string>& parts) const;
  char Drive(const DosPath& path) const { return path.drive != 0 ? path.drive : current_drive_; }

  std::map<char, MappedPath> roots_;
  std::map<char, std::vector<std::string>> current_directories_;  // the parts below each root
  char current_drive_ = 'c';
};

}  // namespace session
