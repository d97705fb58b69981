// The batch lines zelo-session understands, and everything else it refuses
// to carry out.
#include "app/session_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using session::LineKind;

// first and second are the line's parsed operands, empty where the kind has none.
struct LineCase {
  const char* line;
  LineKind kind;
  const char* first;
  const char* second;
};

// The cases show these rules. Command words do not depend on case ("MD", "Pause"), but the USB
// value must be upper case: "set USB=on" is unknown. A drive letter comes back in lower case,
// while labels and echo text keep theirs. "cd\\" needs no blank. copy with three operands, or md
// or cd with none, is unknown. call is understood only for install. A line of blanks and '\r' is
// empty.
const LineCase kLines[] = {
    {"", LineKind::Empty, "", ""},
    {"   \r", LineKind::Empty, "", ""},
    {":tbend", LineKind::Label, "tbend", ""},
    {":NOUSB", LineKind::Label, "NOUSB", ""},
    {"md a:\\vxwork", LineKind::MakeDirectory, "a:\\vxwork", ""},
    {"MD D:\\BIN", LineKind::MakeDirectory, "D:\\BIN", ""},
    {"copy c:\\vxwork\\*.usr a:\\vxwork", LineKind::Copy, "c:\\vxwork\\*.usr", "a:\\vxwork"},
    {"copy c:\\config.sys d:\\", LineKind::Copy, "c:\\config.sys", "d:\\"},
    {"cd a:\\", LineKind::ChangeDirectory, "a:\\", ""},
    {"cd\\", LineKind::ChangeDirectory, "\\", ""},
    {"cd c:\\bin", LineKind::ChangeDirectory, "c:\\bin", ""},
    {"a:", LineKind::ChangeDrive, "a", ""},
    {"D:", LineKind::ChangeDrive, "d", ""},
    {"echo NO A:\\INSTALL !!!", LineKind::Echo, "NO A:\\INSTALL !!!", ""},
    {"echo ---       press CTRL-C to stop !!!       ---", LineKind::Echo, "---       press CTRL-C to stop !!!       ---", ""},
    {"pause", LineKind::Pause, "", ""},
    {"Pause", LineKind::Pause, "", ""},
    {"goto tbend", LineKind::Goto, "tbend", ""},
    {"if exist d:\\install.bat goto batinstall", LineKind::IfExistGoto, "d:\\install.bat", "batinstall"},
    {"set USB=ON", LineKind::SetUsb, "ON", ""},
    {"set USB=OFF", LineKind::SetUsb, "OFF", ""},
    {"call install", LineKind::CallInstall, "", ""},
    {"ctload USBASPI.SYS /V", LineKind::DosHardware, "ctload", "USBASPI.SYS /V"},
    {"FDAPM COLDBOOT", LineKind::DosHardware, "FDAPM", "COLDBOOT"},
    {"mirror flash_a.xts", LineKind::FirmwareTool, "", ""},
    // Not written by the console, so not carried out.
    {"if errorlevel 1 goto NOUSB", LineKind::Unknown, "", ""},
    {"if (%USBDISK%)==(DONE) goto tbend", LineKind::Unknown, "", ""},
    {"set USBDISK=DONE", LineKind::Unknown, "", ""},
    {"set USB=on", LineKind::Unknown, "", ""},
    {"set PATH=/tmp", LineKind::Unknown, "", ""},
    {"call other", LineKind::Unknown, "", ""},
    {"del c:\\vxwork\\*.*", LineKind::Unknown, "", ""},
    {"format c:", LineKind::Unknown, "", ""},
    {"copy a b c", LineKind::Unknown, "", ""},
    {"md", LineKind::Unknown, "", ""},
    {"cd", LineKind::Unknown, "", ""},
    {"rm -rf /; echo", LineKind::Unknown, "", ""},
    {"$(reboot)", LineKind::Unknown, "", ""},
    {"zelo.exe -u", LineKind::Unknown, "", ""},
};

TEST(SessionBatch, EachLineIsOneOfTheConsolesCommandsOrUnknown) {
  for (const LineCase& c : kLines) {
    const session::BatchLine line = session::ParseBatchLine(c.line);
    EXPECT_EQ(line.kind, c.kind) << c.line;
    // Unknown and empty lines carry no operands worth checking.
    if (c.kind == LineKind::Unknown || c.kind == LineKind::Empty) continue;
    EXPECT_EQ(line.first, c.first) << c.line;
    EXPECT_EQ(line.second, c.second) << c.line;
  }
}

// CRLF and LF both end a line. A last line without an end is kept, a final end gives no empty
// line, and empty text gives no lines.
TEST(SessionBatch, TextSplitsIntoLinesWithoutTheirEnds) {
  EXPECT_EQ(session::SplitBatchText("md a:\\bin\r\ncd\\\r\n:tbend\r\n"),
            (std::vector<std::string>{"md a:\\bin", "cd\\", ":tbend"}));
  EXPECT_EQ(session::SplitBatchText("echo a\necho b"), (std::vector<std::string>{"echo a", "echo b"}));
  EXPECT_TRUE(session::SplitBatchText("").empty());
}

// FindLabel gives the index of the first label line whose whole name matches, in any case.
// ":TBEND" at 3 comes before ":tbend" at 4. "tbe" is only part of a label, and "goto" is not a
// label line, so both give -1.
TEST(SessionBatch, LabelsAreFoundWithoutRegardToCase) {
  const std::vector<std::string> lines = {"goto tbend", ":tberror", "echo x", ":TBEND", ":tbend"};
  EXPECT_EQ(session::FindLabel(lines, "tbend"), 3);
  EXPECT_EQ(session::FindLabel(lines, "TbError"), 1);
  EXPECT_EQ(session::FindLabel(lines, "tbe"), -1);
  EXPECT_EQ(session::FindLabel(lines, "goto"), -1);
}

}  // namespace
