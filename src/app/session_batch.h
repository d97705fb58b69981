// The lines of the backup tab's batch file as zelo-session understands
// them: exactly the commands the console writes (and an install.bat on the
// medium may use), nothing else. A line that is not one of them is
// reported and skipped, never handed to a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace session {

enum class LineKind {
  Empty,
  Label,            // ":name"
  MakeDirectory,    // md PATH
  Copy,             // copy FROM TO (FROM may end in a *.ext pattern)
  ChangeDirectory,  // cd PATH, and "cd\" for the root
  ChangeDrive,      // "a:"
  Echo,             // echo TEXT
  Pause,            // pause
  Goto,             // goto LABEL
  IfExistGoto,      // if exist PATH goto LABEL
  SetUsb,           // set USB=ON, set USB=OFF
  CallInstall,      // call install
  DosHardware,      // ctload, FDAPM: drivers and power of the DOS PC
  FirmwareTool,     // mirror: the weighing unit's update tool
  Unknown,
};

struct BatchLine {
  LineKind kind = LineKind::Unknown;
  std::string first;   // path, label, text, drive letter, the USB value, or the DOS tool
  std::string second;  // copy target, the label of an "if exist", or the DOS tool's arguments
};

BatchLine ParseBatchLine(std::string_view line);

// The batch file's text as lines, without their CR LF (or LF).
std::vector<std::string> SplitBatchText(std::string_view text);

// The index of the line ":label" (labels compare without regard to case,
// as DOS did), or -1.
int FindLabel(const std::vector<std::string>& lines, std::string_view label);

}  // namespace session
