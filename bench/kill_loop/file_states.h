// The console's files on drive C as the kill loop sees them between runs,
// and the check after a kill: every file holds what it held before the run
// or what an uninterrupted run left in it, never anything else.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kill_loop {

using Bytes = std::vector<unsigned char>;

// Every plain file under the root by its path relative to the root; the
// temporary files of replacements are kept apart.
struct Snapshot {
  std::map<std::string, Bytes> files;
  std::vector<std::string> temporaries;
  const Bytes* Find(const std::string& file) const;
};
Snapshot TakeSnapshot(const std::string& root);

// What a file held after a kill.
struct Outcome {
  std::string file;
  std::string kind;  // "old", "new", "absent (old)", ... or what went wrong
  bool failure = false;
};

// Each file against its two acceptable states: as before the run and as an
// uninterrupted run left it (a missing file is a state too). Files named in
// `skip` are checked elsewhere. Files the uninterrupted run left as they
// were must not have changed.
std::vector<Outcome> CompareWithRuns(const Snapshot& before, const Snapshot& uninterrupted, const Snapshot& now,
                                     const std::vector<std::string>& skip);

}  // namespace kill_loop
