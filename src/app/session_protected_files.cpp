/*
 * Decides whether a host path is one of the console's files that a batch file must not write. It
 * splits the path into a directory and a name, then tests the name against a table of DOS
 * patterns, each tied to one place on drive C:. The first entry that matches both the name and the
 * place gives the refusal text.
 */
#include "app/session_protected_files.h"

#include "app/dos_path.h"
#include "platform/files.h"

namespace session {
namespace {

// Where on drive C: a protected file lies.
enum class Place { Root, Vxwork, Bin };

struct ProtectedName {
  Place place;
  const char* pattern;  // a DOS pattern, compared without regard to case
  const char* what;
};

// production*: production.db, its -wal, -shm, -journal and -anchor, and the
// records set aside as production-<date>-<time>.db with theirs.
constexpr ProtectedName kProtected[] = {
    {Place::Vxwork, "production*", "the production record"},
    {Place::Vxwork, "save.vxw", "the console's save file"},
    {Place::Vxwork, "prametrs.vxw", "the console's parameter file"},
    {Place::Vxwork, "zelo.lock", "the console's lock"},
    {Place::Vxwork, "installation.id", "the console's installation identity"},
    {Place::Root, "logging.vxw", "the weighing log"},
    {Place::Bin, "temp.bat", "the batch file being carried out"},
    {Place::Bin, "session.log", "the session's log"},
};

// Places compare through platform::SameDirectory against paths built from the current drive root,
// and BIN is accepted in both upper and lower case.
bool InPlace(const std::string& directory, Place place) {
  const std::string root = platform::DriveRoot();
  switch (place) {
    case Place::Root:
      return platform::SameDirectory(directory, root);
    case Place::Vxwork:
      return platform::SameDirectory(directory, root + "/vxwork");
    case Place::Bin:
      return platform::SameDirectory(directory, root + "/BIN") || platform::SameDirectory(directory, root + "/bin");
  }
  return false;
}

}  // namespace

std::string ProtectedTarget(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  // A path with no slash is taken as a name in ".". Example: "<root>/vxwork/production.db-wal"
  // splits into "<root>/vxwork" and "production.db-wal", which "production*" matches.
  const std::string directory = slash == std::string::npos ? "." : host_path.substr(0, slash);
  const std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  for (const ProtectedName& entry : kProtected) {
    if (MatchesDosPattern(entry.pattern, name) && InPlace(directory, entry.place))
      return std::string("refused: ") + entry.what + " is never written by a batch file";
  }
  return {};
}

}  // namespace session
