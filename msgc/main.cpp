// zelo-msgc: compiles a message source into a .MSG file, or lists one.
//
//   zelo-msgc SOURCE FILE.MSG     compile
//   zelo-msgc --list FILE.MSG     print the file as source
#include <cstdio>
#include <string>

#include "message_file_writer.h"
#include "message_listing.h"
#include "message_source.h"
#include "formats/switches.h"
#include "platform/command_help.h"
#include "platform/files.h"

namespace {

// Message files are small: 4095 texts of at most 10240 bytes each.
constexpr std::size_t kLargestFile = 64u << 20;

// The same text serves as the usage message on bad arguments and as the help answer passed to
// AnswerHelpOrVersion.
constexpr const char* kUsage =
    "usage: zelo-msgc SOURCE FILE.MSG     compile a message source (UTF-8) into a .MSG file\n"
    "       zelo-msgc --list FILE.MSG     print a .MSG file as source\n"
    "\n"
    "  SOURCE          a message source in UTF-8 (see msgc/README.md)\n"
    "  FILE.MSG        the console's message file\n"
    "  --list          print a message file back as source\n";

// Exit status 2 marks a command-line mistake. The file and parse failures in Compile and List
// return 1.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Warnings are printed before the error check, so duplicate-number warnings appear even when the
// source is refused. Once a parse error occurs, no write is attempted.
int Compile(const std::string& source_path, const std::string& output_path) {
  const auto source = platform::ReadFileBytes(source_path, kLargestFile);
  if (!source) {
    std::fprintf(stderr, "%s: cannot be read\n", source_path.c_str());
    return 1;
  }
  // The read bytes are viewed as characters in place; the parser's string views point into source,
  // which lives until Compile returns.
  const msgc::ParsedSource parsed =
      msgc::ParseMessageSource(std::string_view(reinterpret_cast<const char*>(source->data()), source->size()));
  for (const std::string& warning : parsed.warnings) std::fprintf(stderr, "%s: %s\n", source_path.c_str(), warning.c_str());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), parsed.error.c_str());
    return 1;
  }
  if (std::string error = platform::WriteFileAtomically(output_path, msgc::WriteMessageFile(parsed.messages));
      !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

int List(const std::string& path) {
  const auto file = platform::ReadFileBytes(path, kLargestFile);
  if (!file) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return 1;
  }
  const msgc::Listing listing = msgc::ListMessageFile(*file);
  std::fputs(listing.source.c_str(), stdout);
  for (const std::string& problem : listing.problems) std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
  // The listing is printed even when the header fails. Only that failure gives exit 1; skipped
  // index entries are reported but still give 0.
  return listing.readable ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version are answered before the argument count is checked, so they work with any
  // number of arguments.
  if (platform::AnswerHelpOrVersion({argv + 1, argv + argc}, "zelo-msgc", kUsage, formats::kConsoleVersion)) return 0;
  if (argc != 3) return Usage();
  const std::string first = argv[1];
  // "--list" is tested before the dash check, so it is the only option accepted. Any other first
  // argument starting with '-' gets the usage text.
  if (first == "--list") return List(argv[2]);
  if (!first.empty() && first[0] == '-') return Usage();
  return Compile(first, argv[2]);
}
