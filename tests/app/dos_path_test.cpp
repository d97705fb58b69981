// DOS paths and name patterns as zelo-session reads them from a batch file.
#include "app/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// For a rejected path only `accepted` is checked; drive, from_root and parts are then ignored.
struct PathCase {
  const char* text;
  bool accepted;
  char drive;
  bool from_root;
  std::vector<std::string> parts;
};

// Together the cases show these rules. A drive letter comes back in lower case, and is 0 when
// there is none. Forward slashes split like backslashes. A doubled separator gives no empty part.
// "." and ".." are refused anywhere, as are a tab, '|' and a ':' after the drive.
const PathCase kPaths[] = {
    {"a:\\vxwork", true, 'a', true, {"vxwork"}},
    {"C:\\VXWORK\\*.USR", true, 'c', true, {"VXWORK", "*.USR"}},
    {"d:\\", true, 'd', true, {}},
    {"\\", true, 0, true, {}},
    {"install.bat", true, 0, false, {"install.bat"}},
    {"a:bin", true, 'a', false, {"bin"}},
    {"c:\\bin\\\\temp.bat", true, 'c', true, {"bin", "temp.bat"}},
    {"c:/vxwork/PRG_00.USR", true, 'c', true, {"vxwork", "PRG_00.USR"}},
    // A path may not climb out of its drive or hold bytes no DOS name has.
    {"c:\\..\\etc", false, 0, false, {}},
    {"a:\\vxwork\\..", false, 0, false, {}},
    {"a:\\.\\x", false, 0, false, {}},
    {"c:\\vx\twork", false, 0, false, {}},
    {"a:\\x|y", false, 0, false, {}},
    {"a:\\x:y", false, 0, false, {}},
};

TEST(DosPath, PathsAreSplitIntoDriveAndParts) {
  for (const PathCase& c : kPaths) {
    const auto path = session::ParseDosPath(c.text);
    // ASSERT ends the test at the first wrong acceptance, because that case's fields would say
    // nothing.
    ASSERT_EQ(path.has_value(), c.accepted) << c.text;
    if (!path) continue;
    EXPECT_EQ(path->drive, c.drive) << c.text;
    EXPECT_EQ(path->from_root, c.from_root) << c.text;
    EXPECT_EQ(path->parts, c.parts) << c.text;
  }
}

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

const PatternCase kPatterns[] = {
    {"*.usr", "PRG_00.USR", true},
    {"*.USR", "prg_00.usr", true},
    {"*.mc", "PRG_05.MC", true},
    {"*.mc", "PRG_05.MCX", false},
    {"*.mc", "PRG_05.USR", false},
    {"*.usr", "PRG_00.USR.tmp-123456", false},
    {"*.*", "Temp.bat", true},
    {"*.*", "README", true},
    {"*.msg", "ZELO_NL.MSG", true},
    {"PRG_??.USR", "PRG_12.USR", true},
    {"PRG_??.USR", "PRG_1.USR", false},
    {"install.bat", "INSTALL.BAT", true},
    {"install.bat", "install.bak", false},
    {"*", "anything.at.all", true},
};

TEST(DosPath, PatternsMatchWithoutRegardToCase) {
  for (const PatternCase& c : kPatterns)
    EXPECT_EQ(session::MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
