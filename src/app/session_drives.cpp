/*
 * Maps DOS drive letters and paths to host directories. It keeps a current drive and, for each
 * drive, a current directory held as the chain of DOS parts below that drive's root.
 * FromEnvironment fixes the roots once. Resolve and ResolveParent then walk from a root through
 * the current parts and the path's own parts, taking each entry's spelling on disk from EntryPath.
 * ChangeDirectory and ChangeDrive change the state only after the target proves to be a directory.
 */
#include "app/session_drives.h"

#include <cstdlib>

#include "platform/files.h"

namespace session {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

MappedPath Mapped(const char* variable, char letter) {
  const std::string directory = Environment(variable);
  // An empty variable and an unset one both leave the drive unmapped; the error names the
  // upper-case letter and the variable to set.
  if (!directory.empty()) return MappedPath{directory, {}};
  return MappedPath{{}, std::string("drive ") + letter + ": is not mapped on this PC (set " + variable + ")"};
}

MappedPath UsbStick() {
  const std::string directory = Environment("ZELO_DRIVE_D");
  // ZELO_DRIVE_D wins over any mounted medium, and with several media the first one listed is
  // taken.
  if (!directory.empty()) return MappedPath{directory, {}};
  const std::vector<std::string> media = platform::RemovableMediaMounts();
  if (!media.empty()) return MappedPath{media.front(), {}};
  return MappedPath{{}, "drive D: no USB stick is mounted under /media or /run/media (or set ZELO_DRIVE_D)"};
}

}  // namespace

MappedPath EntryPath(const std::string& directory, const std::string& name) {
  const std::string given = directory + "/" + name;
  const auto entries = platform::ListDirectory(directory);
  // A directory that cannot be listed yields the name as given and no error, so a walk below a
  // missing part keeps building the path; the failure shows only when the path is used.
  if (!entries) return MappedPath{given, {}};
  const platform::DirectoryEntry* found = nullptr;
  for (const auto& entry : *entries)
    if (entry.name == name) found = &entry;
  // This runs only when no exact match was found, and takes the first entry in listing order whose
  // name is equal when case is ignored.
  for (const auto& entry : *entries)
    if (found == nullptr && SameDosName(entry.name, name)) found = &entry;
  if (found == nullptr) return MappedPath{given, {}};
  const std::string path = directory + "/" + found->name;
  if (found->kind == platform::DirectoryEntry::Kind::Other)
    return MappedPath{{}, path + " is neither a file nor a directory; it is not followed"};
  return MappedPath{path, {}};
}

SessionDrives SessionDrives::FromEnvironment() {
  return SessionDrives({
      {'c', MappedPath{platform::DriveRoot(), {}}},
      {'a', Mapped("ZELO_DRIVE_A", 'A')},
      {'d', UsbStick()},
  });
}

SessionDrives::SessionDrives(std::map<char, MappedPath> roots) : roots_(std::move(roots)) {}

MappedPath SessionDrives::Root(char drive) const {
  const auto found = roots_.find(drive);
  if (found != roots_.end()) return found->second;
  // The letter is upper-cased by offset from a lower-case drive, so 'b' gives "drive B:".
  return MappedPath{{}, std::string("drive ") + static_cast<char>(drive - 'a' + 'A') + ": is not used on this PC"};
}

MappedPath SessionDrives::Walk(char drive, bool from_root, const std::vector<std::string>& parts) const {
  MappedPath host = Root(drive);
  if (!host.ok()) return host;
  std::vector<std::string> all;
  // Example: with c:'s current parts {"vxwork"}, a relative path with parts {"data"} walks
  // "vxwork" and then "data"; a path from the root walks only its own parts.
  if (!from_root) {
    const auto current = current_directories_.find(drive);
    if (current != current_directories_.end()) all = current->second;
  }
  all.insert(all.end(), parts.begin(), parts.end());
  for (const std::string& part : all) {
    // Each step starts from the path found so far, so an entry that is neither a file nor a
    // directory stops the walk with its error.
    host = EntryPath(host.path, part);
    if (!host.ok()) return host;
  }
  return host;
}

MappedPath SessionDrives::Resolve(const DosPath& path) const { return Walk(Drive(path), path.from_root, path.parts); }

MappedPath SessionDrives::ResolveParent(const DosPath& path, std::string& last_part) const {
  // The last part is left out of the walk; an empty path leaves last_part empty and names the
  // directory itself.
  std::vector<std::string> parts = path.parts;
  last_part.clear();
  if (!parts.empty()) {
    last_part = parts.back();
    parts.pop_back();
  }
  return Walk(Drive(path), path.from_root, parts);
}

std::string SessionDrives::ChangeDirectory(const DosPath& path) {
  const char drive = Drive(path);
  const MappedPath host = Resolve(path);
  if (!host.ok()) return host.error;
  if (!platform::IsDirectory(host.path)) return "no such directory: " + host.path;
  // The stored parts are the DOS spellings as given, not the host ones, and every later Walk
  // resolves them again. Because they are stored only after IsDirectory succeeds, a failed cd
  // leaves the current directory unchanged.
  std::vector<std::string> parts;
  if (!path.from_root) {
    const auto current = current_directories_.find(drive);
    if (current != current_directories_.end()) parts = current->second;
  }
  parts.insert(parts.end(), path.parts.begin(), path.parts.end());
  current_directories_[drive] = parts;
  return {};
}

std::string SessionDrives::ChangeDrive(char drive) {
  const MappedPath root = Root(drive);
  if (!root.ok()) return root.error;
  if (!platform::IsDirectory(root.path)) return "no such directory: " + root.path;
  // The drive keeps its own current directory; changing drives does not reset it.
  current_drive_ = drive;
  return {};
}

}  // namespace session
