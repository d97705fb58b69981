/*
 * Carries out the batch file the console leaves behind, then starts the console again. RunSession
 * runs the console in a loop, and whenever it ends with the batch exit code, CarryOutBatchFile
 * builds the drives anew. A BatchRun then reads the file, parses each line and dispatches it
 * through Carry to one handler per command, reporting each outcome through a Report that also
 * appends to the session log. A WorkDone shared by a run and the install.bat it calls bounds the
 * bytes copied and the working time, while steps are bounded per file. Writes are checked with
 * ProtectedTarget, and names are shown through Printable.
 */
#include "app/session_runner.h"

#include <cstdio>

#include "app/dos_path.h"
#include "app/session_batch.h"
#include "app/session_drives.h"
#include "app/session_protected_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "service/backup_batch.h"

namespace session {
namespace {

// A batch file larger than this is not one the console or an install disk
// wrote.
constexpr std::size_t kMaxBatchFileSize = 1 << 20;
// A goto that goes round for ever would hold the console back for ever, and
// one that goes round a copy fills the disk long before the steps run out:
// the work of a batch file (with the install files it calls) is bounded in
// steps, in bytes copied and in time spent working (a pause for the
// operator does not count). The console's own batch files copy the program
// files, a firmware update of a few megabytes, and take seconds.
constexpr int kMaxSteps = 10000;
// 64 MB: the shift by 20 counts mebibytes.
constexpr uint64_t kMaxBytesCopied = uint64_t{64} << 20;
// Five minutes of work, in milliseconds.
constexpr int64_t kMaxWorkMs = 5 * 60 * 1000;

// One WorkDone is made for each batch file carried out and is passed by reference to a nested
// install run, so both share one budget; started_ms is taken when it is constructed.
struct WorkDone {
  uint64_t bytes_copied = 0;
  int64_t started_ms = platform::MonotonicMs();
  int64_t paused_ms = 0;
  // Example: 400 s since the start with 120 s paused gives 280 s of work, which is under the 300 s
  // limit.
  int64_t WorkMs() const { return platform::MonotonicMs() - started_ms - paused_ms; }
};

// Names found on a medium may hold any byte; reports show them safely.
std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only control bytes and DEL become '?'; bytes from 0x80 up are kept.
    shown += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  return shown;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + Printable(name);
  return text;
}

constexpr const char* kRefusedPath = "refused: the path climbs out of its directory or holds bytes no DOS name has";

// One run of one batch file. It holds that file's lines and the index of the next line, and
// borrows the drives, environment, report and work budget from its caller, so a nested run changes
// the same drives and counters. depth_ is 0 for the console's file and 1 for an install.bat.
class BatchRun {
 public:
  BatchRun(SessionDrives& drives, SessionEnvironment& environment, const Report& report, WorkDone& work, int depth)
      : drives_(drives), environment_(environment), report_(report), work_(work), depth_(depth) {}

  void Run(const std::string& path);

 private:
  enum class Next { Go, Stop };

  Next Carry(const BatchLine& line, const std::string& text);
  void Say(const std::string& line, const std::string& outcome) { report_(Printable(line) + ": " + outcome); }

  void MakeDirectory(const std::string& line, const std::string& target);
  void Copy(const std::string& line, const std::string& from, const std::string& to);
  void ChangeDirectory(const std::string& line, const std::string& target);
  void ChangeDrive(const std::string& line, char drive);
  Next Pause(const std::string& line);
  bool Exists(const std::string& dos_path);
  void CallInstall(const std::string& line);
  void DosHardware(const std::string& line, const std::string& command, const std::string& arguments);
  Next JumpTo(const std::string& line, const std::string& label);

  // The plain files a source names: one file, or the matches of a pattern.
  std::vector<std::string> Sources(const DosPath& from, std::string& directory, std::string& error);

  SessionDrives& drives_;
  SessionEnvironment& environment_;
  const Report& report_;
  WorkDone& work_;
  int depth_ = 0;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

void BatchRun::Run(const std::string& path) {
  // One byte more than the limit is read, so a larger file can be told apart from one exactly at
  // the limit.
  const auto contents = platform::ReadFileBytes(path, kMaxBatchFileSize + 1);
  if (!contents) {
    report_("no batch file " + Printable(path));
    return;
  }
  if (contents->size() > kMaxBatchFileSize) {
    report_(Printable(path) + " is too large for a batch file; nothing of it was carried out");
    return;
  }
  lines_ = SplitBatchText(std::string_view(reinterpret_cast<const char*>(contents->data()), contents->size()));
  next_ = 0;
  // Every line taken counts as a step, labels and empty lines included; a goto moves next_ back
  // but never resets steps.
  for (int steps = 0; next_ < lines_.size(); ++steps) {
    if (steps == kMaxSteps) {
      report_(Printable(path) + ": more than " + std::to_string(kMaxSteps) + " steps; the rest is skipped");
      return;
    }
    // The byte count here includes what a nested install.bat copied, since the counter is shared.
    if (work_.bytes_copied >= kMaxBytesCopied || work_.WorkMs() > kMaxWorkMs) {
      // MB is the byte count shifted down by 20 and truncated, and the seconds are truncated as
      // well.
      report_(Printable(path) + ": stopped after " + std::to_string(work_.bytes_copied >> 20) + " MB copied in " +
              std::to_string(work_.WorkMs() / 1000) + " s at step " + std::to_string(steps) +
              ", more than a batch file of the console ever does (a goto going round?); the rest is skipped");
      return;
    }
    if (platform::InterruptRequested() || platform::TerminationRequested()) {
      report_(Printable(path) + ": stopped by Ctrl-C; the rest is skipped");
      return;
    }
    // The line is copied and next_ advanced before Carry runs, because a goto sets next_ itself.
    const std::string text = lines_[next_++];
    if (Carry(ParseBatchLine(text), text) == Next::Stop) return;
  }
}

BatchRun::Next BatchRun::Carry(const BatchLine& line, const std::string& text) {
  switch (line.kind) {
    case LineKind::Empty:
    case LineKind::Label:
      return Next::Go;
    case LineKind::MakeDirectory:
      MakeDirectory(text, line.first);
      return Next::Go;
    case LineKind::Copy:
      Copy(text, line.first, line.second);
      return Next::Go;
    case LineKind::ChangeDirectory:
      ChangeDirectory(text, line.first);
      return Next::Go;
    case LineKind::ChangeDrive:
      // ParseBatchLine builds ChangeDrive with exactly one lower-case letter in first.
      ChangeDrive(text, line.first[0]);
      return Next::Go;
    case LineKind::Echo:
      report_(Printable(line.first));
      return Next::Go;
    case LineKind::Pause:
      return Pause(text);
    case LineKind::Goto:
      return JumpTo(text, line.first);
    case LineKind::IfExistGoto:
      if (!Exists(line.first)) {
        Say(text, "not there");
        return Next::Go;
      }
      Say(text, "there");
      return JumpTo(text, line.second);
    case LineKind::SetUsb:
      // The value stays in the shared environment after this run and is handed to the console on
      // its next start.
      environment_.usb = line.first;
      Say(text, "the console starts with USB=" + line.first);
      return Next::Go;
    case LineKind::CallInstall:
      CallInstall(text);
      return Next::Go;
    case LineKind::DosHardware:
      DosHardware(text, line.first, line.second);
      return Next::Go;
    case LineKind::FirmwareTool:
      Say(text,
          "not done: the firmware update of the weighing unit needs the unit's update tool, which this PC does not "
          "have");
      return Next::Go;
    case LineKind::Unknown:
      Say(text, "not understood, skipped");
      return Next::Go;
  }
  return Next::Go;
}

void BatchRun::MakeDirectory(const std::string& line, const std::string& target) {
  const auto path = ParseDosPath(target);
  if (!path) return Say(line, kRefusedPath);
  const MappedPath host = drives_.Resolve(*path);
  if (!host.ok()) return Say(line, "failed: " + host.error);
  // An existing directory is reported before the protection check, and nothing is made at a
  // protected path.
  if (platform::IsDirectory(host.path)) return Say(line, "already there: " + Printable(host.path));
  if (const std::string refused = ProtectedTarget(host.path); !refused.empty()) return Say(line, refused);
  const std::string error = platform::MakeDirectory(host.path);
  Say(line, error.empty() ? "made " + Printable(host.path) : "failed: " + Printable(error));
}

std::vector<std::string> BatchRun::Sources(const DosPath& from, std::string& directory, std::string& error) {
  std::string pattern;
  // The last part becomes the pattern or name to look for, and the parts before it name the
  // directory to list.
  const MappedPath parent = drives_.ResolveParent(from, pattern);
  if (!parent.ok()) {
    error = parent.error;
    return {};
  }
  directory = parent.path;
  std::vector<std::string> names;
  const auto entries = platform::ListDirectory(directory);
  if (!entries) {
    error = "no such directory: " + Printable(directory);
    return {};
  }
  for (const auto& entry : *entries) {
    // Only plain files are sources; directories and other entries are passed over.
    if (entry.kind != platform::DirectoryEntry::Kind::File) continue;
    const bool match = HasWildcard(pattern) ? MatchesDosPattern(pattern, entry.name) : SameDosName(pattern, entry.name);
    if (match) names.push_back(entry.name);
    // A plain name stops at its first case-insensitive match, so at most one name comes back,
    // while a pattern collects every match in listing order.
    if (match && !HasWildcard(pattern)) break;
  }
  return names;
}

void BatchRun::Copy(const std::string& line, const std::string& from, const std::string& to) {
  const auto source = ParseDosPath(from);
  const auto target = ParseDosPath(to);
  // A source must name something below a directory; a path with no parts is refused.
  if (!source || !target || source->parts.empty()) return Say(line, kRefusedPath);
  std::string directory;
  std::string error;
  const std::vector<std::string> names = Sources(*source, directory, error);
  if (!error.empty()) return Say(line, "failed: " + error);
  if (names.empty()) return Say(line, "not found: " + Printable(from));
  const MappedPath target_host = drives_.Resolve(*target);
  if (!target_host.ok()) return Say(line, "failed: " + target_host.error + "; not copied: " + JoinNames(names));
  // This is true only when the target already exists as a directory; otherwise the target is taken
  // as a file path.
  const bool into_directory = platform::IsDirectory(target_host.path);
  // DOS would glue several files into one target file; here a pattern needs
  // a directory to copy into.
  if (!into_directory && (HasWildcard(source->parts.back()) || to.back() == '\\' || target->parts.empty()))
    return Say(line, "failed: the target " + Printable(target_host.path) + " is not a directory; not copied: " +
                         JoinNames(names));
  std::vector<std::string> copied;
  std::vector<std::string> failures;
  for (const std::string& name : names) {
    const std::string from_path = directory + "/" + name;
    std::string to_path = target_host.path;
    if (into_directory) {
      // Replace a file of the same DOS name, whatever its case.
      const MappedPath resolved = EntryPath(target_host.path, name);
      if (!resolved.ok()) {
        failures.push_back(Printable(name) + " failed: " + resolved.error);
        continue;
      }
      to_path = resolved.path;
    }
    // The paths compare as strings, after EntryPath has chosen the target's spelling.
    if (to_path == from_path) {
      failures.push_back(Printable(name) + " failed: a file cannot be copied onto itself");
      continue;
    }
    if (const std::string refused = ProtectedTarget(to_path); !refused.empty()) {
      failures.push_back(Printable(name) + " " + refused);
      continue;
    }
    // The check runs for each file, so once the limit is reached every later file is listed as not
    // copied; CopyFileReplacing also gets the counter and the limit.
    if (work_.bytes_copied >= kMaxBytesCopied) {
      failures.push_back(Printable(name) + " not copied: " + std::to_string(kMaxBytesCopied >> 20) +
                         " MB copied already, more than a batch file of the console ever copies");
      continue;
    }
    const std::string copy_error =
        platform::CopyFileReplacing(from_path, to_path, &work_.bytes_copied, kMaxBytesCopied);
    if (copy_error.empty()) {
      copied.push_back(name);
    } else {
      failures.push_back(Printable(name) + " failed: " + Printable(copy_error));
    }
  }
  // Example: three matches with one refused as protected give "2 of 3 copied: A.USR, B.USR",
  // followed by one line for the refusal.
  std::string outcome = std::to_string(copied.size()) + " of " + std::to_string(names.size()) + " copied";
  if (!copied.empty()) outcome += ": " + JoinNames(copied);
  Say(line, outcome);
  for (const std::string& failure : failures) Say(line, failure);
}

void BatchRun::ChangeDirectory(const std::string& line, const std::string& target) {
  const auto path = ParseDosPath(target);
  if (!path) return Say(line, kRefusedPath);
  const std::string error = drives_.ChangeDirectory(*path);
  Say(line, error.empty() ? "done" : "failed: " + Printable(error));
}

void BatchRun::ChangeDrive(const std::string& line, char drive) {
  const std::string error = drives_.ChangeDrive(drive);
  Say(line, error.empty() ? "done" : "failed: " + Printable(error));
}

BatchRun::Next BatchRun::Pause(const std::string& line) {
  std::printf("Press Enter to continue (Ctrl-C stops the batch file) . . .\n");
  std::fflush(stdout);
  const int64_t pause_started_ms = platform::MonotonicMs();
  const platform::PauseOutcome outcome = platform::WaitForEnter();
  // Time spent waiting for Enter goes into paused_ms, so WorkMs leaves it out.
  work_.paused_ms += platform::MonotonicMs() - pause_started_ms;
  switch (outcome) {
    case platform::PauseOutcome::Entered:
      Say(line, "went on");
      return Next::Go;
    case platform::PauseOutcome::NoTerminal:
      // Without a terminal the batch file goes on instead of waiting.
      Say(line, "no terminal to wait on; went on");
      return Next::Go;
    case platform::PauseOutcome::Interrupted:
      Say(line, "stopped by Ctrl-C; the rest of the batch file is skipped");
      return Next::Stop;
  }
  return Next::Go;
}

bool BatchRun::Exists(const std::string& dos_path) {
  const auto path = ParseDosPath(dos_path);
  // A path that cannot be parsed, or one with no parts, counts as not there; otherwise at least
  // one plain file must match, so "if exist" on a directory is false.
  if (!path || path->parts.empty()) return false;
  std::string directory;
  std::string error;
  return !Sources(*path, directory, error).empty();
}

void BatchRun::CallInstall(const std::string& line) {
  // Only one level of nesting is allowed: the console's batch file may call install, but an
  // install.bat may not.
  if (depth_ > 0) return Say(line, "refused: an install batch file does not call another");
  // With drive 0 and a relative path, install.bat is looked for in the current directory of the
  // current drive, as earlier cd and drive lines left them.
  DosPath install{0, false, {"install.bat"}};
  std::string directory;
  std::string error;
  const std::vector<std::string> found = Sources(install, directory, error);
  if (found.empty()) return Say(line, "failed: no install.bat in the current directory" + (error.empty() ? "" : " (" + error + ")"));
  const std::string path = directory + "/" + found.front();
  Say(line, "carrying out " + Printable(path));
  // The nested run shares the drives, environment and budget, so its cd, drive and USB changes
  // remain after it. A stop inside it ends only the nested file, and "done" still follows.
  BatchRun(drives_, environment_, report_, work_, depth_ + 1).Run(path);
  Say(line, "done");
}

void BatchRun::DosHardware(const std::string& line, const std::string& command, const std::string& arguments) {
  // "FDAPM COLDBOOT" restarted the DOS PC, which dropped whatever USB
  // setting earlier batch files had made.
  if (SameDosName(command, "fdapm") && SameDosName(arguments, "coldboot")) {
    // With no USB value, RunSession adds no USB setting when it starts the console again.
    environment_.usb.reset();
    return Say(line, "not available on this PC, skipped; the console starts again with USB as the session found it");
  }
  Say(line, "not available on this PC, skipped");
}

BatchRun::Next BatchRun::JumpTo(const std::string& line, const std::string& label) {
  const int index = FindLabel(lines_, label);
  if (index < 0) {
    Say(line, "no label " + Printable(label) + "; the rest of the batch file is skipped");
    return Next::Stop;
  }
  // Execution goes on at the line after the label.
  next_ = static_cast<std::size_t>(index) + 1;
  return Next::Go;
}

}  // namespace

void CarryOutBatchFile(const std::string& path, SessionEnvironment& environment, const Report& report) {
  // The drives are looked up and the work budget is started afresh for every batch file.
  SessionDrives drives = SessionDrives::FromEnvironment();
  WorkDone work;
  BatchRun(drives, environment, report, work, 0).Run(path);
}

int RunSession(const std::vector<std::string>& console_arguments) {
  platform::CatchInterrupts();
  const std::string console = platform::OwnProgramDirectory() + "/zelo";
  // session.log lies in BIN, whose "session.log" ProtectedTarget refuses, so a batch file cannot
  // overwrite it.
  const std::string log = platform::DriveRoot() + "/BIN/session.log";
  // Each report goes to standard output and is also appended to the log, preceded by the local
  // time.
  const Report report = [&log](const std::string& text) {
    std::printf("zelo-session: %s\n", text.c_str());
    std::fflush(stdout);
    platform::AppendToFile(log, platform::LocalIsoTime(platform::CalendarSeconds()) + " " + text + "\n");
  };
  // This lives across rounds of the loop, so a USB setting made by one batch file holds for every
  // later start until another line changes it or a cold boot drops it.
  SessionEnvironment environment;
  for (;;) {
    // The console knows by this that a batch file it writes is carried out.
    std::map<std::string, std::optional<std::string>> changes = {{service::kSessionVariable, "1"}};
    if (environment.usb) changes["USB"] = environment.usb;
    const platform::ProgramEnd end = platform::RunProgramAndWait(console, console_arguments, changes);
    // When the console could not be started, the session ends with 127.
    if (!end.error.empty()) {
      std::fprintf(stderr, "zelo-session: %s\n", end.error.c_str());
      return 127;
    }
    // Any other exit code, or a termination request, ends the session with the console's code.
    if (end.exit_code != service::kBatchExitCode || platform::TerminationRequested()) return end.exit_code;
    // An interrupt left over from the console's run is cleared, so it does not stop the batch file
    // at its first line.
    platform::ClearInterrupt();
    const std::string batch = service::TempBatPath();
    report("the console ended with exit code 19: carrying out " + Printable(batch));
    CarryOutBatchFile(batch, environment, report);
    if (platform::TerminationRequested()) return end.exit_code;
    report("starting the console again");
  }
}

}  // namespace session
