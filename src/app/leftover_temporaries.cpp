/*
 * Lists three directories, each with the names of the console's own files in it. For each
 * directory it asks the platform to remove abandoned temporaries whose target is one of those
 * names. In the working directory the target may also be any numbered program file, or that
 * program's machine-data file, for file numbers 0 to 99. Names compare as DOS names, ignoring
 * ASCII case.
 */
#include "app/leftover_temporaries.h"

#include <string>
#include <string_view>
#include <vector>

#include "formats/console_files.h"
#include "app/dos_path.h"
#include "link/program_transfer.h"
#include "link/weighing_log_ring.h"
#include "platform/files.h"
#include "formats/weighing_program.h"
#include "service/backup_batch.h"
#include "users/user_file.h"
#include "formats/machine_config.h"

namespace app {
namespace {

// The host directory and the name of a file given as a host path.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
// For a path without '/', rfind gives npos and npos + 1 wraps to 0, so the whole text is the name.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsProgramOrItsMachineData(std::string_view name) {
  // Builds the hundred numbered names again for every target it checks: up to 200 comparisons per
  // temporary.
  for (int file_number = 0; file_number < 100; ++file_number) {
    const std::string program = formats::ProgramFileName(file_number);
    if (session::SameDosName(name, program) || session::SameDosName(name, unit_link::MachineDataFileName(program)))
      return true;
  }
  return false;
}

// The files of one directory: by name, and the programs of the working
// directory by their numbered names.
struct Place {
  std::string directory;
  std::vector<std::string> names;
  // Set only for the working directory, where the programs lie.
  bool programs = false;
};

std::vector<Place> Places() {
  const std::string save = platform::HostPath(formats::kSaveFile);
  const std::string batch = service::TempBatPath();
  const std::string log = platform::HostPath(weighing_log::kLogFile);
  return {
      {DirectoryOf(save),
       {NameOf(save), NameOf(platform::HostPath(formats::kParameterFile)),
        NameOf(platform::HostPath(formats::kMachineConfigFile)), NameOf(platform::HostPath(users::kUsersFile))},
       true},
      {DirectoryOf(log), {NameOf(log)}, false},
      {DirectoryOf(batch), {NameOf(batch)}, false},
  };
}

}  // namespace

void RemoveLeftoverTemporaries() {
  for (const Place& place : Places()) {
    // The predicate gets the target name of a temporary and decides whether it belongs to this
    // place.
    platform::RemoveAbandonedTemporaries(place.directory, [&place](std::string_view target) {
      for (const std::string& name : place.names)
        if (session::SameDosName(target, name)) return true;
      return place.programs && IsProgramOrItsMachineData(target);
    });
  }
}

}  // namespace app
