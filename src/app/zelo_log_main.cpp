// zelo-log: the weighing log as CSV, oldest record first.
//
//   zelo-log [--since TIME] [--until TIME] [--log FILE] [--save FILE]
//
// TIME is local time: 2024-03-05, 2024-03-05T14:07 or 2024-03-05T14:07:09;
// --since takes records from that time on, --until those before it. The
// log is $ZELO_ROOT/LOGGING.vxw and the slot of the next record is read from
// $ZELO_ROOT/vxwork/save.vxw unless other files are named. Damage (a short
// file, a record of an unknown kind) is reported on stderr with its offset;
// the exit code is then 2. It is 1 when the log cannot be read or the
// arguments are wrong, else 0.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/console_files.h"
#include "app/log_reader.h"
#include "formats/switches.h"
#include "platform/clock.h"
#include "platform/command_help.h"
#include "platform/files.h"

namespace {

constexpr const char* kUsage =
    "usage: zelo-log [--since TIME] [--until TIME] [--log FILE] [--save FILE]\n"
    "\n"
    "Prints the weighing log as CSV, oldest record first.\n"
    "\n"
    "TIME is local time: 2024-03-05, 2024-03-05T14:07 or 2024-03-05T14:07:09.\n";

struct Options {
  std::string log;
  std::string save;
  std::optional<int64_t> since_s;
  std::optional<int64_t> until_s;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  options.log = platform::HostPath(weighing_log::kLogFile);
  options.save = platform::HostPath(formats::kSaveFile);
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (option == "--log") {
      options.log = value;
    } else if (option == "--save") {
      options.save = value;
    } else if (option == "--since" || option == "--until") {
      const auto time = platform::ParseLocalTime(value);
      if (!time) {
        std::fprintf(stderr, "zelo-log: not a time: %s\n", value.c_str());
        return false;
      }
      (option == "--since" ? options.since_s : options.until_s) = *time;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<int16_t> SavedSlot(const std::string& path, std::vector<log_reader::LogProblem>& problems) {
  const auto contents = platform::ReadFileBytes(path, formats::SaveRecord::kSize);
  if (!contents) {
    problems.push_back({-1, "cannot read the save file " + path});
    return std::nullopt;
  }
  if (contents->size() < formats::SaveRecord::kSize) {
    problems.push_back({-1, "the save file " + path + " is shorter than 512 bytes"});
    return std::nullopt;
  }
  formats::SaveRecord record;
  std::copy(contents->begin(), contents->end(), record.bytes().begin());
  return record.LogSlot();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (platform::AnswerHelpOrVersion({argv + 1, argv + argc}, "zelo-log", kUsage, formats::kConsoleVersion)) return 0;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // A log file larger than its 1000 records is read a little past its end,
  // so the excess is reported.
  const auto file = platform::ReadFileBytes(options.log, weighing_log::kFileSize + weighing_log::kRecordSize);
  if (!file) {
    std::fprintf(stderr, "zelo-log: cannot read %s (missing, unreadable, or not a plain file)\n",
                 options.log.c_str());
    return 1;
  }
  std::vector<log_reader::LogProblem> save_problems;
  const std::optional<int16_t> slot = SavedSlot(options.save, save_problems);
  log_reader::LogReading reading = log_reader::ReadLog(*file, slot);

  std::printf("%s\n", log_reader::CsvHeader().c_str());
  for (const log_reader::LogRow& row : reading.rows) {
    if (options.since_s && row.time_s < *options.since_s) continue;
    if (options.until_s && row.time_s >= *options.until_s) continue;
    std::printf("%s\n", log_reader::CsvLine(row, platform::LocalIsoTime(row.time_s)).c_str());
  }
  std::fflush(stdout);
  save_problems.insert(save_problems.end(), reading.problems.begin(), reading.problems.end());
  for (const log_reader::LogProblem& problem : save_problems) {
    if (problem.offset >= 0) {
      std::fprintf(stderr, "zelo-log: %s: offset %lld: %s\n", options.log.c_str(),
                   static_cast<long long>(problem.offset), problem.text.c_str());
    } else {
      std::fprintf(stderr, "zelo-log: %s\n", problem.text.c_str());
    }
  }
  return save_problems.empty() ? 0 : 2;
}
