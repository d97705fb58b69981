// The roles of the console's named users and what each may do: a table of
// data, read the way a plant's quality manual lists it.
#pragma once

#include <optional>
#include <string_view>

namespace users {

enum class Role : unsigned char { Operator, ShiftLead, Service, Administrator };
inline constexpr int kRoleCount = 4;

// The actions a role is checked for, before the unit's own access code or
// the service password where those are asked as well.
enum class Action : unsigned char {
  StartStopProgram,   // a program started on the main screen
  HandAutomatic,      // hand or automatic operation, emptying
  Counts,             // counts set and reset, statistics cleared
  ProgramEdit,        // a program edited, saved or deleted
  CalibrationTest,    // the test and calibration screens' actions
  BasicSettings,      // "Basis" sent to the unit
  Configuration,      // the configuration pages saved and sent
  Language,           // another language loaded
  Backup,             // backup, restore, install, firmware update
  Nominal,            // the production record's nominal quantity
  UserManagement,     // users added, changed, disabled
};
inline constexpr int kActionCount = 11;

// Whether the role may take the action.
bool Allows(Role role, Action action);

// The stored and shown words ("operator", "shift lead", "service",
// "administrator"); ParseRole also takes them in any letter case and with
// '-' or '_' for the blank.
std::string_view RoleName(Role role);
std::optional<Role> ParseRole(std::string_view text);

// The action's stored word, for the refusal in the audit trail.
std::string_view ActionName(Action action);

}  // namespace users
