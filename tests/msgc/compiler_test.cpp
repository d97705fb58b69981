// The real zelo-msgc: the languages that come with the console compile, and
// --list gives each source back; a source it cannot take is refused with the
// line named and nothing written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/message_file_format.h"
#include "service/message_file_images.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace {

// exit_code stays -1 until WaitForExit fills it.
struct CompilerRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Starts the built compiler with the given arguments, sends stdout and stderr to files in dir,
// waits with a limit of 20000 and reads both files back. A later run in the same dir overwrites
// them.
CompilerRun RunCompiler(const test_support::TempDir& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {ZELO_MSGC_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t pid = test_support::StartProgram(argv, {}, dir.file("out.txt"), dir.file("err.txt"));
  CompilerRun run;
  run.exit_code = test_support::WaitForExit(pid, 20000);
  run.out = test_support::ReadFileText(dir.file("out.txt"));
  run.err = test_support::ReadFileText(dir.file("err.txt"));
  return run;
}

// The message lines of a source: comments and empty lines dropped.
std::string MessageLines(const std::string& source) {
  // A line is kept unless it is empty or starts with '#'. Every kept line ends in "\n", even when
  // the source's last line did not.
  std::istringstream in(source);
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines += line + "\n";
  return lines;
}

// Each shipped language must compile with no stderr output. Listing the result must give the
// source back with its comments and empty lines left out.
TEST(ZeloMsgc, LanguageSourcesRoundTrip) {
  for (const char* language : message_file_test::kLanguageSources) {
    SCOPED_TRACE(language);
    test_support::TempDir dir;
    const std::string source = std::string(ZELO_SOURCE_DIR) + "/lang/" + language + ".txt";
    const CompilerRun compiled = RunCompiler(dir, {source, dir.file("OUT.MSG")});
    ASSERT_EQ(compiled.exit_code, 0) << compiled.err;
    EXPECT_EQ(compiled.err, "");
    const CompilerRun listed = RunCompiler(dir, {"--list", dir.file("OUT.MSG")});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, MessageLines(test_support::ReadFileText(source)));
  }
}

TEST(ZeloMsgc, ListedFileCompilesToTheSameFile) {
  test_support::TempDir dir;
  // The source holds a comment, a backslash escape, non-ASCII letters, message 7 twice and a \p
  // sequence. Listing must reproduce all of them, and compiling the listing must give
  // byte-identical output.
  const std::string source = "# a translator's start\n184\t.\n7\tCafé \\\\ Müller\n7\tsecond\n9\tend\\p\n";
  test_support::WriteFileBytes(dir.file("in.txt"), std::vector<unsigned char>(source.begin(), source.end()));
  ASSERT_EQ(RunCompiler(dir, {dir.file("in.txt"), dir.file("A.MSG")}).exit_code, 0);
  const CompilerRun listed = RunCompiler(dir, {"--list", dir.file("A.MSG")});
  ASSERT_EQ(listed.exit_code, 0);
  EXPECT_EQ(listed.out, MessageLines(source));
  test_support::WriteFileBytes(dir.file("listed.txt"), std::vector<unsigned char>(listed.out.begin(), listed.out.end()));
  ASSERT_EQ(RunCompiler(dir, {dir.file("listed.txt"), dir.file("B.MSG")}).exit_code, 0);
  EXPECT_EQ(test_support::ReadFileBytes(dir.file("A.MSG")), test_support::ReadFileBytes(dir.file("B.MSG")));
}

TEST(ZeloMsgc, RefusedSourceNamesTheLineAndWritesNothing) {
  test_support::TempDir dir;
  const std::string source = "1\tOk\n# next line has a check mark\n2\tklaar \xE2\x9C\x93\n";
  test_support::WriteFileBytes(dir.file("in.txt"), std::vector<unsigned char>(source.begin(), source.end()));
  const CompilerRun run = RunCompiler(dir, {dir.file("in.txt"), dir.file("A.MSG")});
  // A refused source exits with 1 and leaves no output file behind.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, dir.file("in.txt") + ": line 3: character U+2713 has no code page 437 form\n");
  EXPECT_FALSE(test_support::FileExists(dir.file("A.MSG")));
}

TEST(ZeloMsgc, ListingReportsWhatItCannotRead) {
  test_support::TempDir dir;
  // 100 zero bytes are shorter than the header and model, so listing fails with exit code 1.
  test_support::WriteFileBytes(dir.file("SHORT.MSG"), std::vector<unsigned char>(100, 0));
  const CompilerRun short_file = RunCompiler(dir, {"--list", dir.file("SHORT.MSG")});
  EXPECT_EQ(short_file.exit_code, 1);
  EXPECT_EQ(short_file.err, dir.file("SHORT.MSG") + ": not a message file: shorter than its header and model\n");

  std::vector<uint8_t> file = message_file_test::CompileSource("1\tEen\n2\tTwee\n");
  // Writing 0 and 1 into entry 1's length gives 256, as the expectation states. The listing skips
  // that message, keeps the rest, reports the skip on stderr and still exits 0.
  file[formats::kIndexOffset + 2] = 0;  // entry 1: 256 characters
  file[formats::kIndexOffset + 3] = 1;
  test_support::WriteFileBytes(dir.file("BAD.MSG"), std::vector<unsigned char>(file.begin(), file.end()));
  const CompilerRun bad_entry = RunCompiler(dir, {"--list", dir.file("BAD.MSG")});
  EXPECT_EQ(bad_entry.exit_code, 0);
  EXPECT_EQ(bad_entry.out, "2\tTwee\n");
  EXPECT_EQ(bad_entry.err, dir.file("BAD.MSG") + ": index entry 1 (message 1) skipped: more than 255 characters\n");

  // A missing file argument or an unknown option gives exit code 2.
  EXPECT_EQ(RunCompiler(dir, {"--list"}).exit_code, 2);
  EXPECT_EQ(RunCompiler(dir, {"--lst", dir.file("BAD.MSG")}).exit_code, 2);
}

}  // namespace
