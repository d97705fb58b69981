/*
 * Turns DOS path text into a drive, a from-root flag and a list of names, writes such a path back
 * with backslashes, and matches names against '*' and '?' patterns. Parsing takes either slash as
 * a separator and refuses "." and ".." parts and forbidden bytes. Matching and name comparison
 * fold only the ASCII letters A to Z, so any other byte of a name must agree exactly.
 */
#include "app/dos_path.h"

#include <algorithm>

namespace session {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Control bytes and the characters DOS never allowed in a name.
bool ForbiddenInName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F || c == '"' || c == '<' || c == '>' || c == '|' || c == ':';
}

// On a mismatch after a '*', the star swallows one more character of the name and matching resumes
// after it. For "a*c" against "abxc": 'a' matches, the star first takes nothing, 'b' fails against
// 'c', then the star takes "b", then "bx", and the final 'c' matches.
bool Matches(std::string_view pattern, std::string_view name) {
  // Iterative '*' matching with one back-track point.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The pattern must be used up once its trailing stars are skipped: "abc*" takes "abc", but
  // "abc?" does not, because '?' needs a character.
  return p == pattern.size();
}

}  // namespace

std::optional<DosPath> ParseDosPath(std::string_view text) {
  DosPath path;
  // A drive only when a letter comes before a colon: "a:\vxwork" gives drive 'a' and the rest
  // "\vxwork". A colon anywhere else is refused below as a forbidden byte.
  if (text.size() >= 2 && text[1] == ':' && IsDriveLetter(text[0])) {
    path.drive = Lower(text[0]);
    text.remove_prefix(2);
  }
  // The leading separator only sets from_root; the loop then meets it as an empty part and drops
  // it.
  if (!text.empty() && (text.front() == '\\' || text.front() == '/')) path.from_root = true;
  std::string part;
  // Empty parts from doubled or trailing separators are dropped rather than refused.
  auto finish_part = [&]() -> bool {
    if (part.empty()) return true;
    if (part == "." || part == "..") return false;
    path.parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!finish_part()) return std::nullopt;
      continue;
    }
    if (ForbiddenInName(c)) return std::nullopt;
    part += c;
  }
  if (!finish_part()) return std::nullopt;
  return path;
}

std::string DosPathText(const DosPath& path) {
  std::string text;
  // The drive is kept lowercase and written uppercase, 'a' as "A:"; the parts keep the case they
  // were given.
  if (path.drive != 0) text += std::string(1, static_cast<char>(path.drive - 'a' + 'A')) + ":";
  if (path.from_root) text += "\\";
  for (std::size_t i = 0; i < path.parts.size(); ++i) text += (i > 0 ? "\\" : "") + path.parts[i];
  return text;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (Matches(pattern, name)) return true;
  // DOS split a name into name and extension: "*.*" also takes "README".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return Matches(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

bool SameDosName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace session
