/*
 * Runs the console, or the session runner, as a child process against a simulated unit inside a
 * temporary directory, and reads back what it shows. The constructor creates the simulator and the
 * drive C tree (root/vxwork). The Write methods place the files the console reads there before a
 * start. WriteScript points the key script's file names into the session directory, and Start or
 * StartSession launches the child with its output going to console-output.txt. WaitForDump parses
 * the screens the script dumps, Go releases an await, and Finish reaps the child and returns its
 * output. The destructor, Signal and Finish share the pid in console_, where -1 means no child.
 */
#include "console_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console_runs.h"
#include "platform/outside_text.h"

namespace e2e {

// Throws when no object carries the id, so the test fails with the id in its message. With
// duplicate ids, the first object in dump order is returned.
const ShownObject& ScreenDump::Find(int id) const {
  for (const ShownObject& object : objects)
    if (object.id == id) return object;
  throw std::runtime_error("no object " + std::to_string(id) + " on the screen");
}

bool ScreenDump::Has(int id) const {
  for (const ShownObject& object : objects)
    if (object.id == id) return true;
  return false;
}

// Only the shown text is trimmed, not the argument: a shown "Start  " matches "Start", but "Start
// " never matches, since the shown side becomes "Start".
bool ScreenDump::Shows(const std::string& text) const {
  for (const ShownObject& object : objects) {
    std::string shown = object.text;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (shown == text) return true;
  }
  return false;
}

// dir_ is declared before sim_, so it already exists when the simulator is given its path. root
// must be made before root/vxwork, and the mkdir results are not checked.
ConsoleSession::ConsoleSession(const std::vector<std::string>& simulator_options)
    : sim_(std::make_unique<test_support::Simulator>(dir_.path(), simulator_options)) {
  mkdir((dir_.path() + "/root").c_str(), 0755);
  mkdir((dir_.path() + "/root/vxwork").c_str(), 0755);
}

ConsoleSession::~ConsoleSession() {
  // Killing the group and then the pid itself reaches the child whether or not it leads its own
  // group. waitpid reaps it so no zombie outlives the session.
  if (console_ > 0) {
    // The whole group: a session runner's console goes with it.
    kill(-console_, SIGKILL);
    kill(console_, SIGKILL);
    waitpid(console_, nullptr, 0);
  }
}

std::string ConsoleSession::VxworkFile(const std::string& name) const {
  return dir_.path() + "/root/vxwork/" + name;
}

std::string ConsoleSession::RootFile(const std::string& name) const { return dir_.path() + "/root/" + name; }

void ConsoleSession::WriteProgram(int file_number, uint16_t target_weight, const std::string& name,
                                  uint16_t flags, uint16_t format_version) {
  // A 117-byte program record whose words are little-endian: a target weight of 1500 (0x05DC)
  // becomes DC 05 at offsets 0 and 1. The name fills bytes 6 to 25, is cut at 20 characters, and
  // leaves byte 26 zero.
  std::vector<unsigned char> record(117, 0);
  auto put = [&record](std::size_t offset, uint16_t value) {
    record[offset] = static_cast<unsigned char>(value);
    record[offset + 1] = static_cast<unsigned char>(value >> 8);
  };
  put(0, target_weight);
  put(2, 10);    // speed tolerance
  put(4, 20);    // limit tolerance
  for (std::size_t i = 0; i < name.size() && i < 20; ++i) record[6 + i] = static_cast<unsigned char>(name[i]);
  put(27, 500);  // bucket discharge time
  put(29, 60);   // belt speed
  put(53, format_version);
  put(55, 2500); // max bucket weight
  put(57, flags);
  put(73, 5);    // nominal bucket count
  put(75, 40);   // discharge belt speed
  char file[32];
  // For example, file number 3 gives PRG_03.USR.
  std::snprintf(file, sizeof file, "PRG_%02d.USR", file_number);
  test_support::WriteFileBytes(VxworkFile(file), record);
}

void ConsoleSession::WriteMachineConfig(const MachineSettings& machine) const {
  // The version text is copied without its terminating zero, so the five bytes 0 to 4 hold exactly
  // "05.07".
  std::vector<unsigned char> file(97, 0);
  const char version[] = "05.07";
  for (std::size_t i = 0; i < 5; ++i) file[i] = static_cast<unsigned char>(version[i]);
  auto put = [&file](std::size_t offset, int value) {
    file[offset] = static_cast<unsigned char>(value);
    file[offset + 1] = static_cast<unsigned char>(value >> 8);
  };
  const std::pair<std::size_t, int> words[] = {
      {5, machine.machine_number}, {7, machine.banen}, {9, machine.nominal_buckets}, {11, 40},
      {17, 2002}, {19, 100},  {21, machine.ref_weight_g},
      {23, 100},  {25, 5200}, {27, machine.min_sol_g}, {29, 25}, {31, 7100}, {33, 3955},
      {35, 200},  {37, 5000}, {39, 1200}, {41, 1200}, {75, 1}, {71, machine.flash_only ? 1 : 0},
      {51, machine.weighing_log ? 1 : 0},
      {81, machine.pounds ? 1 : 0}, {93, machine.discharge_belts ? 1 : 0},
      {49, machine.test_info ? 1 : 0}, {73, machine.dry_test ? 1 : 0},
  };
  // put keeps only the low 16 bits of each value. That is why the 60000 lowest-sol word at 13 to
  // 16 is written separately as four little-endian bytes, 60 EA 00 00.
  for (const auto& [offset, value] : words) put(offset, value);
  const int max_sol = 60000;
  for (std::size_t i = 0; i < 4; ++i) file[13 + i] = static_cast<unsigned char>(max_sol >> (8 * i));
  test_support::WriteFileBytes(VxworkFile("mach.cfg"), file);
}

void ConsoleSession::WriteSaveFile(const std::string& program_file, bool selected, int log_slot,
                                   const std::string& language_file) const {
  std::vector<unsigned char> record(512, 0);
  for (std::size_t i = 0; i < program_file.size(); ++i) record[i] = static_cast<unsigned char>(program_file[i]);
  for (std::size_t i = 0; i < language_file.size(); ++i) record[20 + i] = static_cast<unsigned char>(language_file[i]);
  record[13] = selected ? 1 : 0;
  // The log slot is a little-endian word at 33 and 34: slot 300 gives 2C 01.
  record[33] = static_cast<unsigned char>(log_slot);
  record[34] = static_cast<unsigned char>(log_slot >> 8);
  test_support::WriteFileBytes(VxworkFile("save.vxw"), record);
}

void ConsoleSession::InstallMessageFile(const std::string& name) const {
  const std::vector<unsigned char> file = test_support::ReadFileBytes(std::string(ZELO_MESSAGE_FILES_DIR) + "/" + name);
  // An empty read counts as a missing file, so a message file the build did not make stops the
  // test before the console starts.
  if (file.empty()) throw std::runtime_error("no message file " + name + " in " + ZELO_MESSAGE_FILES_DIR);
  test_support::WriteFileBytes(VxworkFile(name), file);
}

void ConsoleSession::WriteScript(const std::string& script) {
  // Names after dump, await and snap are files of the session.
  std::istringstream in(script);
  std::string resolved;
  for (std::string line; std::getline(in, line);) {
    // Only a line that begins with the keyword and its space is rewritten: "dump main" becomes
    // "dump <session dir>/main". Other lines pass through unchanged.
    for (const char* word : {"dump ", "await ", "snap "}) {
      if (line.rfind(word, 0) == 0) line = word + dir_.file(line.substr(std::string(word).size()));
    }
    resolved += line + "\n";
  }
  // Whole or not at all, for a console that starts while it is replaced.
  const std::string keys = dir_.file("keys.txt");
  // The script is written beside keys.txt and renamed over it. On POSIX, rename replaces the
  // target in one step, so a starting console reads either the old script or the new one.
  std::ofstream(keys + ".new") << resolved;
  std::rename((keys + ".new").c_str(), keys.c_str());
}

std::map<std::string, std::string> ConsoleSession::Environment() const {
  // The layers are applied in order: the usual environment, then the simulator's link as COM1,
  // then every SetEnvironment value, each overriding the ones before.
  auto environment = ConsoleEnvironment(dir_.path() + "/root", dir_.file("keys.txt"));
  environment["ZELO_COM1"] = sim_->link();
  for (const auto& [name, value] : environment_) environment[name] = value;
  return environment;
}

void ConsoleSession::Start(const std::string& script, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& extra_environment,
                           const std::vector<std::string>& launcher) {
  WriteScript(script);
  auto environment = Environment();
  // The per-start environment is applied last, so it overrides even SetEnvironment values.
  for (const auto& [name, value] : extra_environment) environment[name] = value;
  const std::string output = dir_.file("console-output.txt");
  if (launcher.empty()) {
    console_ = test_support::StartConsole(environment, arguments, output);
    return;
  }
  std::vector<std::string> argv = launcher;
  argv.push_back(ZELO_BINARY);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // With a launcher, the console binary follows the launcher's own arguments. Standard output and
  // standard error share the one output file.
  console_ = test_support::StartProgram(argv, environment, output, output);
}

void ConsoleSession::StartSession(const std::string& script, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& launcher) {
  WriteScript(script);
  std::vector<std::string> argv = launcher;
  // The session runner always gets the session environment, without per-start extras.
  argv.push_back(ZELO_SESSION_BINARY);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string output = dir_.file("console-output.txt");
  console_ = test_support::StartProgram(argv, Environment(), output, output);
}

ScreenDump ConsoleSession::WaitForDump(const std::string& name, int timeout_ms) {
  const std::string path = dir_.file(name);
  // On timeout, the console's output so far goes into the error, to show why no dump appeared.
  if (!test_support::WaitUntil(timeout_ms, [&] { return test_support::FileExists(path); }))
    throw std::runtime_error("the console wrote no " + name + ": " +
                             test_support::ReadFileText(dir_.file("console-output.txt")));
  ScreenDump dump;
  const std::string text = test_support::ReadFileText(path);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A line has four tab-separated numbers, then the text, which may itself hold tabs: for
    // example "12\t1\t0\t0\tStart". Fewer than four tabs means a broken line.
    if (std::count(line.begin(), line.end(), '\t') < 4)
      throw std::runtime_error("a dump line without its fields in " + name + ": " + line);
    ShownObject object;
    std::istringstream fields(line);
    std::string field;
    std::getline(fields, field, '\t');
    // stoi throws on a field that is not a number, which also fails the test.
    object.id = std::stoi(field);
    std::getline(fields, field, '\t');
    object.type = std::stoi(field);
    std::getline(fields, field, '\t');
    object.highlight = std::stoi(field);
    std::getline(fields, field, '\t');
    object.flag = std::stoi(field);
    std::getline(fields, field);
    // The dump is UTF-8; the tests compare the screen's own bytes (code
    // page 437), which it converts back without loss.
    if (platform::ValidUtf8(field) != field)
      throw std::runtime_error("a dump line that is not UTF-8 in " + name + ": " + line);
    object.text = platform::CodePage437FromUtf8(field);
    dump.objects.push_back(object);
  }
  return dump;
}

// Writing "go" into the named file releases the script's matching await.
void ConsoleSession::Go(const std::string& name) { std::ofstream(dir_.file(name)) << "go\n"; }

void ConsoleSession::Signal(int signal_number) const {
  // Without a running child, the call does nothing.
  if (console_ > 0) kill(console_, signal_number);
}

test_support::ConsoleRun ConsoleSession::Finish(int timeout_ms) {
  test_support::ConsoleRun run;
  const bool ended = test_support::WaitUntil(timeout_ms, [&] {
    int status = 0;
    if (waitpid(console_, &status, WNOHANG) != console_) return false;
    // A signal death is reported as 128 plus the signal number, as a shell does: SIGKILL (9) gives
    // 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  });
  if (!ended) {
    // On timeout, the child is killed and reaped. exit_code then keeps whatever default ConsoleRun
    // gives it.
    kill(-console_, SIGKILL);
    kill(console_, SIGKILL);
    waitpid(console_, nullptr, 0);
  }
  console_ = -1;
  // The output is read only after the child has ended, so it holds everything the run wrote.
  run.output = test_support::ReadFileText(dir_.file("console-output.txt"));
  return run;
}

void ConsoleSession::Control(const std::string& line) {
  sim_->Control(line);
  // Three polls of the live page after the change: the console has seen it.
  const std::size_t polls = sim_->TraceLines("RX 31 01 00").size();
  test_support::WaitUntil(10000, [&] { return sim_->TraceLines("RX 31 01 00").size() >= polls + 3; });
}

}  // namespace e2e
