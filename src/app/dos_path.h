// DOS paths of the batch file ("a:\vxwork\*.usr", "cd\", "install.bat") and
// DOS name patterns, for the session runner. Names compare without regard
// to case, as on the DOS PC.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {

struct DosPath {
  char drive = 0;         // 'a'..'z', or 0 for the current drive
  bool from_root = false; // starts with a backslash: from the drive's root
  std::vector<std::string> parts;
};

// nullopt for a path that this runner refuses: one that climbs out of a
// directory (".", ".."), or holds a byte that no DOS name has.
std::optional<DosPath> ParseDosPath(std::string_view text);

// The path written the DOS way, for reports ("A:\VXWORK" stays as given).
std::string DosPathText(const DosPath& path);

bool HasWildcard(std::string_view name);
// A name against a pattern of '*' and '?', without regard to case; "*.*"
// (and any pattern ending in ".*") also takes names without an extension.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);
bool SameDosName(std::string_view a, std::string_view b);

}  // namespace session
