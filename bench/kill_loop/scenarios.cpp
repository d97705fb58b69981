#include "kill_loop/scenarios.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "console_runs.h"
#include "kill_loop/log_check.h"
#include "support/test_support.h"

namespace kill_loop {
namespace {

using e2e::ConsoleSession;
using e2e::MachineSettings;

std::string ProgramFile(int file_number) {
  char name[16];
  std::snprintf(name, sizeof name, "PRG_%02d.USR", file_number);
  return name;
}

Bytes Pattern(std::size_t size, unsigned char first) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(first + 3 * i);
  return bytes;
}

// A parameter file that the unit never sent (valid word 1): the run that
// uploads the parameters replaces it.
Bytes OldParameters() {
  Bytes file = Pattern(130, 0x21);
  file[128] = 1;
  file[129] = 0;
  return file;
}

RunStart WriteSave(const ConsoleSession& session, const std::string& program, bool selected, int log_slot = 0) {
  session.WriteSaveFile(program, selected, log_slot);
  RunStart start;
  start.log_slot = log_slot;
  start.save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  return start;
}

bool Differs(const ConsoleSession& session, const std::string& vxwork_file, const Bytes& old_bytes) {
  const Bytes now = test_support::ReadFileBytes(session.VxworkFile(vxwork_file));
  return !now.empty() && now != old_bytes;
}

int SavedSlot(const ConsoleSession& session) {
  const Bytes save = test_support::ReadFileBytes(session.VxworkFile("save.vxw"));
  return save.size() < 512 ? -1 : static_cast<int16_t>(save[33] | (save[34] << 8));
}

// The files every run starts with, besides the scenario's own.
void WriteUsualFiles(const ConsoleSession& session, const MachineSettings& machine = {}) {
  session.WriteMachineConfig(machine);
  test_support::WriteFileBytes(session.VxworkFile("prametrs.vxw"), OldParameters());
}

constexpr int kBasicSettingsPrograms = 10;

// The six settings as the unit's items, their words in a program record,
// and what the simulated unit's settings block holds when it starts.
struct SettingPlace {
  int item;
  std::size_t record_offset;
  int unit_start_value;
};
constexpr SettingPlace kSettingPlaces[] = {{3, 59, 800},  {7, 61, 100}, {8, 63, 250},
                                           {6, 65, 300}, {5, 67, 20},  {13, 69, 1500}};

// The journal the screen keeps while it copies: present only between its
// first and its last program.
constexpr const char* kBasicSettingsJournal = "vxwork/BASIS.JNL";

// The values the unit took since the run began, by item: command frames 17
// (write value) as its trace shows them, "RX 31 11 II 00 HH LL SS".
std::map<int, int> SettingsSent(ConsoleSession& session, std::size_t from_line) {
  std::map<int, int> sent;
  const std::vector<std::string> lines = session.sim().TraceLines("");
  for (std::size_t i = from_line; i < lines.size(); ++i) {
    unsigned a = 0, item = 0, c = 0, high = 0, low = 0;
    if (std::sscanf(lines[i].c_str(), "RX 31 %2x %2x %2x %2x %2x", &a, &item, &c, &high, &low) == 5 && a == 0x11)
      sent[static_cast<int>(item)] = static_cast<int>(high << 8 | low);
  }
  return sent;
}

// Each program holds its old record, or the old record with the six values
// the unit holds once it took what was sent (the screen reads the unit's
// settings again after the writes and copies those); the programs are
// written only once a value went out. While the copy runs its journal may
// be there, naming what is copied.
std::vector<Outcome> CheckSettingsCopies(const std::map<std::string, Bytes>& old_programs,
                                         const std::map<int, int>& sent, const Snapshot& now) {
  std::vector<Outcome> outcomes;
  for (const auto& [file, old_record] : old_programs) {
    const Bytes* found = now.Find(file);
    Bytes new_record = old_record;
    for (const SettingPlace& place : kSettingPlaces) {
      const int value = sent.count(place.item) != 0 ? sent.at(place.item) : place.unit_start_value;
      new_record[place.record_offset] = static_cast<unsigned char>(value);
      new_record[place.record_offset + 1] = static_cast<unsigned char>(value >> 8);
    }
    if (found != nullptr && *found == old_record)
      outcomes.push_back({file, "old", false});
    else if (found != nullptr && *found == new_record && !sent.empty())
      outcomes.push_back({file, "new", false});
    else
      outcomes.push_back({file,
                          "neither the old record nor the one with the settings the unit holds" +
                              std::string(sent.empty() ? " (the unit took nothing)" : ""),
                          true});
  }
  const Bytes* journal = now.Find(kBasicSettingsJournal);
  if (journal == nullptr) {
    outcomes.push_back({kBasicSettingsJournal, "absent", false});
  } else {
    std::string expected = "zelo basis 1\n";
    for (const SettingPlace& place : kSettingPlaces)
      expected += std::to_string(sent.count(place.item) != 0 ? sent.at(place.item) : place.unit_start_value) + "\n";
    const bool whole = std::string(journal->begin(), journal->end()) == expected;
    outcomes.push_back({kBasicSettingsJournal, whole ? "the copy's journal" : "a journal of another copy", !whole});
  }
  return outcomes;
}

}  // namespace

std::vector<Scenario> AllScenarios(const std::string& message_files) {
  std::vector<Scenario> scenarios;

  // The save file: a start that finds no language in it takes the first
  // message file and writes its name into the save file.
  {
    Scenario scenario;
    scenario.name = "save.vxw";
    scenario.set_up = [message_files](ConsoleSession& session) {
      std::filesystem::copy_file(message_files + "/ZELO_GB.MSG", session.VxworkFile("ZELO_GB.MSG"));
    };
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session);
      return WriteSave(session, "PRG_01.USR", false);
    };
    scenario.rewritten = [](ConsoleSession& session, const RunStart& start) {
      return Differs(session, "save.vxw", start.save);
    };
    scenarios.push_back(std::move(scenario));
  }

  // The parameter file: the unit asks the console to take its parameters.
  {
    Scenario scenario;
    scenario.name = "prametrs.vxw";
    // The unit's request for a program would come first.
    scenario.set_up = [](ConsoleSession& session) {
      for (const char* line : {"request program off", "program 1000"}) session.sim().Control(line);
    };
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session);
      session.sim().Control("request parameters on");
      return WriteSave(session, "", false);
    };
    scenario.rewritten = [](ConsoleSession& session, const RunStart&) {
      return Differs(session, "prametrs.vxw", OldParameters());
    };
    scenarios.push_back(std::move(scenario));
  }

  // mach.cfg: the service engineer opens the configuration pages with the
  // password, types a machine number and saves with F2.
  {
    Scenario scenario;
    scenario.name = "mach.cfg";
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session);
      return WriteSave(session, "", false);
    };
    scenario.keys = "F3\nF5\ntype trelok\nEnter\ntype 4321\nEnter\nF2\n";
    scenario.rewritten = [](ConsoleSession& session, const RunStart&) {
      // The machine number the pages saved, at offset 5.
      const Bytes now = test_support::ReadFileBytes(session.VxworkFile("mach.cfg"));
      return now.size() == 97 && (now[5] | (now[6] << 8)) == 4321;
    };
    scenarios.push_back(std::move(scenario));
  }

  // A program file: opened on the program edit screen, its name changed
  // and saved with F4.
  {
    Scenario scenario;
    scenario.name = "PRG_00.USR";
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session);
      // Of an older format, so that the save makes another record.
      session.WriteProgram(0, 3000, "Kaas", 0, 0x0411);
      return WriteSave(session, "", false);
    };
    scenario.keys = "F6\nEnter\ntype Z\nF4\nEsc\n";
    scenario.rewritten = [](ConsoleSession& session, const RunStart&) {
      const Bytes now = test_support::ReadFileBytes(session.VxworkFile("PRG_00.USR"));
      return now.size() == 117 && now[6] == 'Z';
    };
    scenarios.push_back(std::move(scenario));
  }

  // A .MC file: the unit's total has moved on by more than 25 packs since
  // the console started, so it fetches the running program's machine data.
  // The unit asks for no program, so the old .MC file never reaches it.
  {
    Scenario scenario;
    scenario.name = "PRG_02.MC";
    scenario.set_up = [](ConsoleSession& session) {
      for (const char* line : {"request program off", "program 1000", "total 100"}) session.sim().Control(line);
    };
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session, MachineSettings{.flash_only = false});
      session.WriteProgram(2, 1000, "Kaas");
      test_support::WriteFileBytes(session.VxworkFile("PRG_02.MC"), Pattern(128, 0x40));
      return WriteSave(session, "PRG_02.USR", true);
    };
    scenario.rewritten = [](ConsoleSession& session, const RunStart&) {
      return Differs(session, "PRG_02.MC", Pattern(128, 0x40));
    };
    scenarios.push_back(std::move(scenario));
  }

  // The basic settings written over every program: the "Basis" tab, a new
  // bucket close time, F4. The screen sends the value typed to the unit,
  // reads the unit's settings again and copies those into the programs, so
  // the unit's trace and the settings it starts with tell what each
  // program's new record holds (whatever the screen showed).
  {
    Scenario scenario;
    scenario.name = "basic settings";
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session);
      // A journal the last kill left would be finished by this run's start,
      // with that run's values, over this run's programs.
      std::filesystem::remove(session.RootFile(kBasicSettingsJournal));
      RunStart start = WriteSave(session, "", false);
      for (int i = 0; i < kBasicSettingsPrograms; ++i) {
        session.WriteProgram(i, static_cast<uint16_t>(1000 + i), "Programma");
        start.programs["vxwork/" + ProgramFile(i)] = test_support::ReadFileBytes(session.VxworkFile(ProgramFile(i)));
      }
      start.trace_lines = session.sim().TraceLines("").size();
      return start;
    };
    // Tab goes on tab by tab and stays on the last, "Backup"; "Basis" is the
    // one before it.
    scenario.keys = "F6\nTab\nTab\nTab\nTab\nTab\nShift+Tab\ntype 045\nF4\n";
    scenario.rewritten = [](ConsoleSession& session, const RunStart&) {
      for (int i = 0; i < kBasicSettingsPrograms; ++i) {
        const Bytes now = test_support::ReadFileBytes(session.VxworkFile(ProgramFile(i)));
        // The bucket close time at offset 59: 0,45 s.
        if (now.size() != 117 || (now[59] | (now[60] << 8)) != 450) return false;
      }
      return true;
    };
    for (int i = 0; i < kBasicSettingsPrograms; ++i) scenario.structural.push_back("vxwork/" + ProgramFile(i));
    scenario.structural.push_back(kBasicSettingsJournal);
    scenario.check = [](ConsoleSession& session, const RunStart& start, const Snapshot& now, int64_t, bool&) {
      return CheckSettingsCopies(start.programs, SettingsSent(session, start.trace_lines), now);
    };
    scenarios.push_back(std::move(scenario));
  }

  // The weighing log's records, written in place while the unit packs fast
  // and flushed after every one; the ring starts at a random slot.
  {
    Scenario scenario;
    scenario.name = "LOGGING.vxw records";
    scenario.simulator_options = {"--production", "on", "--pack-interval", "30:70"};
    scenario.arguments = {"-l"};
    scenario.directories = {"", "vxwork"};
    scenario.in_place = true;
    scenario.set_up = [](ConsoleSession& session) { session.sim().Control("program 1000"); };
    scenario.prepare = [](ConsoleSession& session, std::mt19937& random) {
      WriteUsualFiles(session, MachineSettings{.flash_only = false, .weighing_log = true});
      const int slot = std::uniform_int_distribution<int>(0, kLogRingSlots - 1)(random);
      test_support::WriteFileBytes(session.RootFile("LOGGING.vxw"), OldRing(slot));
      return WriteSave(session, "", false, slot);
    };
    scenario.rewritten = [](ConsoleSession& session, const RunStart& start) {
      return (SavedSlot(session) - start.log_slot + kLogRingSlots) % kLogRingSlots >= 6;
    };
    scenario.structural = {"LOGGING.vxw", "vxwork/save.vxw"};
    scenario.check = [](ConsoleSession&, const RunStart& start, const Snapshot& now, int64_t started_s,
                        bool& save_behind) {
      RingCheck ring = CheckRing(start.log_slot, start.save, now, started_s);
      save_behind = ring.save_behind;
      return ring.outcomes;
    };
    scenarios.push_back(std::move(scenario));
  }

  // The weighing log made by a start that finds none: made whole beside
  // its name, then the console stops and asks for a restart.
  {
    Scenario scenario;
    scenario.name = "LOGGING.vxw made";
    scenario.directories = {"", "vxwork"};
    scenario.ends_by_itself = true;
    scenario.prepare = [](ConsoleSession& session, std::mt19937&) {
      WriteUsualFiles(session, MachineSettings{.weighing_log = true});
      std::filesystem::remove(session.RootFile("LOGGING.vxw"));
      return WriteSave(session, "", false);
    };
    scenario.rewritten = [](ConsoleSession& session, const RunStart&) {
      return test_support::FileExists(session.RootFile("LOGGING.vxw"));
    };
    scenario.structural = {"LOGGING.vxw"};
    scenario.check = [](ConsoleSession&, const RunStart&, const Snapshot& now, int64_t, bool&) {
      return std::vector<Outcome>{CheckMadeLog(now)};
    };
    scenarios.push_back(std::move(scenario));
  }

  return scenarios;
}

}  // namespace kill_loop
