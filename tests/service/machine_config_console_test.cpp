// The configuration as the console binary reads it at start-up, before
// graphics: the version option and the stop on a damaged file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "service/config_file_images.h"
#include "support/processes.h"

namespace {

using namespace machine_config_test;

// Each run gets its own drive C holding only this mach.cfg. The console is pointed at it through
// ZELO_ROOT and runs headless.
test_support::ConsoleRun RunWithConfig(const ConfigImage& image, const std::vector<std::string>& arguments) {
  DriveC drive;
  drive.WriteConfig(image);
  return test_support::RunConsole({{"ZELO_ROOT", drive.root()}, {"ZELO_DISPLAY", "headless"}}, arguments);
}

TEST(MachineConfigConsole, VersionOptionShowsTheMachineNumberFromTheFile) {
  // "-v" prints the machine number padded to five digits, then the file's version text, and ends
  // in the error stop with exit code 1.
  const test_support::ConsoleRun run = RunWithConfig(TypicalImage().Word(kMachNr, 1234), {"-v"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("MNR:01234  05.07\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ERROR STOP"), std::string::npos) << run.output;
}

struct DamagedFile {
  const char* name;
  ConfigImage image;
};

void PrintTo(const DamagedFile& file, std::ostream* out) { *out << file.name; }

class MachineConfigConsoleDamaged : public testing::TestWithParam<DamagedFile> {};

TEST_P(MachineConfigConsoleDamaged, StopsAtStartUp) {
  const test_support::ConsoleRun run = RunWithConfig(GetParam().image, {});
  EXPECT_EQ(run.exit_code, 1);
  // The path is printed in DOS form whatever ZELO_ROOT points to.
  EXPECT_NE(run.output.find("Error reading c:\\vxwork\\mach.cfg\n\nERROR STOP"), std::string::npos) << run.output;
}

// The image is taken by value, so the one passed in keeps its size.
ConfigImage Cut(ConfigImage image, std::size_t size) {
  image.bytes.resize(size);
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MachineConfigConsoleDamaged,
    testing::Values(
        // Only files of version "04.16" may end before LowLevel.
        DamagedFile{"without_low_level_in_another_version", Cut(TypicalImage("05.07"), 95)},
        DamagedFile{"older_version_text", Cut(TypicalImage("04.15"), 95)},
        DamagedFile{"shorter_than_the_version_text", Cut(TypicalImage(), 3)}),
    [](const testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

}  // namespace
