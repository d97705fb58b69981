// A console run against the simulated weighing unit, driven by a key script
// that a test can pause and resume: "await NAME" in the script waits until
// the test calls Go(NAME); "dump NAME" writes the objects of the screen shown,
// which WaitForDump reads.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {

// One object of a dumped screen.
struct ShownObject {
  int id = 0;
  int type = 0;
  int highlight = 0;
  int flag = 0;
  std::string text;
};

struct ScreenDump {
  std::vector<ShownObject> objects;
  // The first object with the id (as the console looks objects up).
  const ShownObject& Find(int id) const;
  bool Has(int id) const;
  // Whether some object shows exactly this text (trailing blanks ignored).
  bool Shows(const std::string& text) const;
};

// What of the machine configuration a test writes into mach.cfg; the rest
// is that of a usual ten-bucket machine with the console's defaults.
struct MachineSettings {
  bool flash_only = true;
  bool discharge_belts = false;  // F-afvoer
  int nominal_buckets = 5;       // B Nominaal
  int min_sol_g = 2500;          // lowest target weight
  bool pounds = false;           // Lbs
  int banen = 10;                // feeder lanes = weigh buckets
  int machine_number = 0;        // MachNr
  bool test_info = false;        // TestInfo
  bool dry_test = false;         // DroogTest
  bool weighing_log = false;     // MC Bak Log
  int ref_weight_g = 5000;       // RefGew, the calibration weight
};

class ConsoleSession {
 public:
  // The unit runs at the real line speed, with its production stopped so
  // that values change only when a test says so.
  explicit ConsoleSession(const std::vector<std::string>& simulator_options = {"--production", "off",
                                                                               "--baud-pace"});
  ~ConsoleSession();

  test_support::Simulator& sim() { return *sim_; }
  // A file in the console's working directory (c:\vxwork).
  std::string VxworkFile(const std::string& name) const;
  // A path under the console's drive C ($ZELO_ROOT).
  std::string RootFile(const std::string& name) const;
  // A path in the session's own directory (key scripts, dumps).
  std::string SessionFile(const std::string& name) const { return dir_.file(name); }
  // The environment every later Start adds (USB=ON, ZELO_DRIVE_A, ...).
  void SetEnvironment(const std::string& name, const std::string& value) { environment_[name] = value; }
  void WriteProgram(int file_number, uint16_t target_weight, const std::string& name, uint16_t flags = 0,
                    uint16_t format_version = 0x0507);

  // mach.cfg of version "05.07" (97 bytes, written here byte by byte).
  void WriteMachineConfig(const MachineSettings& machine) const;
  // save.vxw naming a program file, selected (to be restored) or not, the
  // slot of the next weighing-log record and the language's message file.
  void WriteSaveFile(const std::string& program_file, bool selected, int log_slot = 0,
                     const std::string& language_file = "") const;
  // One of the message files the build made (ZELO_GB.MSG, ...), put where
  // the console looks for it.
  void InstallMessageFile(const std::string& name) const;

  // Starts the console with the script (script paths in "dump", "await" and
  // "snap" are names in the session's directory).
  // The environment given is added to (or replaces) the usual one.
  // `launcher` goes before the console on the command line (prlimit, for
  // example).
  void Start(const std::string& script, const std::vector<std::string>& arguments = {},
             const std::map<std::string, std::string>& environment = {},
             const std::vector<std::string>& launcher = {});
  // Starts zelo-session instead, which runs the console with the arguments
  // and starts it again after the backup tab's batch file; `launcher` goes
  // before it on the command line (prlimit, for example).
  void StartSession(const std::string& script, const std::vector<std::string>& arguments = {},
                    const std::vector<std::string>& launcher = {});
  // Replaces the key script for the console's next start.
  void WriteScript(const std::string& script);
  ScreenDump WaitForDump(const std::string& name, int timeout_ms = 20000);
  void Go(const std::string& name);
  // Sends a signal to the running console (SIGINT stands for Ctrl-C).
  void Signal(int signal_number) const;
  // The running console's process id (also its process group), or -1.
  pid_t pid() const { return console_; }
  // Waits for the console (or the session runner) to end; its output and
  // exit code.
  test_support::ConsoleRun Finish(int timeout_ms = 30000);

  // Sends a control line and waits until the console has polled the live
  // page a few times since.
  void Control(const std::string& line);

 private:
  test_support::TempDir dir_;
  std::unique_ptr<test_support::Simulator> sim_;
  std::map<std::string, std::string> environment_;
  std::map<std::string, std::string> Environment() const;
  pid_t console_ = -1;
};

}  // namespace e2e
