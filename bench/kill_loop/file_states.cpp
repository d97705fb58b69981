#include "kill_loop/file_states.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/files.h"

namespace kill_loop {

const Bytes* Snapshot::Find(const std::string& file) const {
  const auto it = files.find(file);
  return it == files.end() ? nullptr : &it->second;
}

Snapshot TakeSnapshot(const std::string& root) {
  Snapshot snapshot;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string relative = std::filesystem::relative(it->path(), root, error).string();
    if (platform::TargetOfTemporaryName(it->path().filename().string())) {
      snapshot.temporaries.push_back(relative);
      continue;
    }
    // The production record is an SQLite database (with its -wal and -shm
    // files) that SQLite itself keeps whole across kills; it changes on its
    // own timing, and its own tests kill the console over it.
    if (it->path().filename().string().rfind("production.db", 0) == 0) continue;
    // The console's lock holds the PID of whichever run holds it; only the
    // lock on it counts, never its bytes.
    if (it->path().filename().string() == "zelo.lock") continue;
    std::ifstream in(it->path(), std::ios::binary);
    snapshot.files[relative] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return snapshot;
}

namespace {

std::string Describe(const Bytes* bytes) {
  return bytes == nullptr ? "missing" : std::to_string(bytes->size()) + " bytes";
}

bool Same(const Bytes* a, const Bytes* b) { return (a == nullptr || b == nullptr) ? a == b : *a == *b; }

// Where a file first differs from what it might hold, for the report.
std::string FirstDifference(const Bytes* found, const Bytes* expected) {
  if (found == nullptr || expected == nullptr) return "";
  std::size_t at = 0;
  while (at < found->size() && at < expected->size() && (*found)[at] == (*expected)[at]) ++at;
  if (at >= found->size() || at >= expected->size()) return ", the same up to byte " + std::to_string(at);
  char text[64];
  std::snprintf(text, sizeof text, ", byte %zu is %02X, not %02X", at, (*found)[at], (*expected)[at]);
  return text;
}

}  // namespace

std::vector<Outcome> CompareWithRuns(const Snapshot& before, const Snapshot& uninterrupted, const Snapshot& now,
                                     const std::vector<std::string>& skip) {
  std::set<std::string> names;
  for (const Snapshot* snapshot : {&before, &uninterrupted, &now})
    for (const auto& [file, bytes] : snapshot->files) names.insert(file);
  for (const std::string& file : skip) names.erase(file);

  std::vector<Outcome> outcomes;
  for (const std::string& file : names) {
    const Bytes* old_bytes = before.Find(file);
    const Bytes* new_bytes = uninterrupted.Find(file);
    const Bytes* found = now.Find(file);
    const std::string absent = found == nullptr ? "absent " : "";
    if (Same(old_bytes, new_bytes)) {
      if (!Same(found, old_bytes))
        outcomes.push_back({file, "changed although no run changes it: " + Describe(found), true});
      continue;
    }
    if (Same(found, old_bytes))
      outcomes.push_back({file, absent + "old", false});
    else if (Same(found, new_bytes))
      outcomes.push_back({file, absent + "new", false});
    else
      outcomes.push_back({file,
                          "neither old (" + Describe(old_bytes) + FirstDifference(found, old_bytes) + ") nor new (" +
                              Describe(new_bytes) + FirstDifference(found, new_bytes) + "): " + Describe(found),
                          true});
  }
  return outcomes;
}

}  // namespace kill_loop
