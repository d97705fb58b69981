/*
 * Turns one line of a batch file into a BatchLine by recognising a fixed set of DOS commands, and
 * also splits a file's text into lines and finds labels in them. ParseBatchLine handles labels,
 * drive changes and the "cd\" form itself. It cuts every other line into blank-separated words and
 * hands them to ParseCommand, which matches the command word and its count of arguments. Command
 * words, labels and the "usb" name compare through SameDosName, and anything that fits no pattern
 * comes back as Unknown. FindLabel parses every line again on each call.
 */
#include "app/session_batch.h"

#include "app/dos_path.h"

namespace session {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool SameWord(std::string_view a, std::string_view b) { return SameDosName(a, b); }

// CR and LF are trimmed as well as blanks, so a line taken from CR LF text parses the same as one
// without them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// Only spaces and tabs separate words, and a run of them counts as one; no quoting is understood,
// so "copy a b c" has three arguments.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

BatchLine Line(LineKind kind, std::string first = {}, std::string second = {}) {
  return BatchLine{kind, std::move(first), std::move(second)};
}

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The commands that take a fixed number of words after the command word.
BatchLine ParseCommand(const std::vector<std::string>& words, std::string_view rest) {
  // words is never empty here: ParseBatchLine calls this only for a trimmed, non-empty line, whose
  // first character is not a blank.
  const std::string& command = words[0];
  const std::size_t arguments = words.size() - 1;
  if ((SameWord(command, "md") || SameWord(command, "mkdir")) && arguments == 1)
    return Line(LineKind::MakeDirectory, words[1]);
  if (SameWord(command, "copy") && arguments == 2) return Line(LineKind::Copy, words[1], words[2]);
  if ((SameWord(command, "cd") || SameWord(command, "chdir")) && arguments == 1)
    return Line(LineKind::ChangeDirectory, words[1]);
  // Echo takes any number of words; rest is the line after the command word and one blank, so
  // "echo  hi" keeps " hi".
  if (SameWord(command, "echo")) return Line(LineKind::Echo, std::string(rest));
  if (SameWord(command, "pause") && arguments == 0) return Line(LineKind::Pause);
  if (SameWord(command, "goto") && arguments == 1) return Line(LineKind::Goto, words[1]);
  if (SameWord(command, "if") && arguments == 4 && SameWord(words[1], "exist") && SameWord(words[3], "goto"))
    return Line(LineKind::IfExistGoto, words[2], words[4]);
  if (SameWord(command, "call") && arguments == 1 && SameWord(words[1], "install")) return Line(LineKind::CallInstall);
  if (SameWord(command, "set") && arguments == 1) {
    // Only the USB stick's switch; its value is exact, as the console reads it.
    const std::string& setting = words[1];
    const std::size_t equals = setting.find('=');
    if (equals != std::string::npos && SameWord(setting.substr(0, equals), "usb")) {
      const std::string value = setting.substr(equals + 1);
      // The value compares with its case: "set usb=ON" matches, but "set USB=on" falls through and
      // ends as Unknown.
      if (value == "ON" || value == "OFF") return Line(LineKind::SetUsb, value);
    }
  }
  // The first field keeps the command word as written, and the second holds the raw rest of the
  // line.
  if (SameWord(command, "ctload") || SameWord(command, "fdapm")) return Line(LineKind::DosHardware, command, std::string(rest));
  if (SameWord(command, "mirror")) return Line(LineKind::FirmwareTool);
  return Line(LineKind::Unknown);
}

}  // namespace

BatchLine ParseBatchLine(std::string_view text) {
  const std::string_view line = Trim(text);
  if (line.empty()) return Line(LineKind::Empty);
  // A label is the first word after the colon, so ":end here" gives "end"; a lone ":" gives
  // Unknown.
  if (line.front() == ':') {
    const std::vector<std::string> words = Words(line.substr(1));
    return words.empty() ? Line(LineKind::Unknown) : Line(LineKind::Label, words[0]);
  }
  // "A:" gives ChangeDrive "a", because OR-ing the ASCII case bit lowers the letter; the drive is
  // therefore always stored in lower case.
  if (line.size() == 2 && line[1] == ':' && IsDriveLetter(line[0]))
    return Line(LineKind::ChangeDrive, std::string(1, static_cast<char>(line[0] | 0x20)));
  // "cd\" and "cd\path": DOS needs no blank before the backslash.
  if (line.size() >= 3 && SameWord(line.substr(0, 2), "cd") && line[2] == '\\') {
    // "cd\" leaves "\" as its one word, naming the root; "cd\vxwork data" has two words and is
    // Unknown.
    const std::vector<std::string> words = Words(line.substr(2));
    if (words.size() == 1) return Line(LineKind::ChangeDirectory, words[0]);
    return Line(LineKind::Unknown);
  }
  const std::vector<std::string> words = Words(line);
  // rest starts right after the first word, which begins the trimmed line, and one separating
  // blank is dropped.
  std::string_view rest = line.substr(words[0].size());
  if (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  return ParseCommand(words, rest);
}

std::vector<std::string> SplitBatchText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Example: "a\r\n\nb" gives "a", "", "b". A final newline adds no empty line, because start
    // then equals the size, and empty text gives no lines.
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

int FindLabel(const std::vector<std::string>& lines, std::string_view label) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const BatchLine line = ParseBatchLine(lines[i]);
    // When a label appears twice, the first one wins.
    if (line.kind == LineKind::Label && SameWord(line.first, label)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace session
