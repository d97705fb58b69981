/*
 * Answers role questions from one constant table, with a row for each action and a column for each
 * role, found by a linear search on the action. Allows, RoleName and ActionName fall back rather
 * than fail: a missing row or an out-of-range role is refused, an unknown role is named operator,
 * and an unknown action is named "?".
 */
#include "users/roles.h"

#include <array>
#include <string>

namespace users {

namespace {

struct ActionRow {
  Action action;
  std::string_view name;
  // operator, shift lead, service, administrator
  std::array<bool, kRoleCount> allowed;
};

// The shift lead runs the line and its products; service keeps the machine
// (calibration, settings, configuration, software); the administrator also
// keeps the users. Only an administrator manages users.
constexpr ActionRow kActions[] = {
    //                                                  oper   lead   serv   admin
    {Action::StartStopProgram, "start/stop program",   {true,  true,  true,  true}},
    {Action::HandAutomatic,    "hand/automatic",       {true,  true,  true,  true}},
    {Action::Counts,           "counts and resets",    {false, true,  true,  true}},
    {Action::ProgramEdit,      "program edit",         {false, true,  true,  true}},
    {Action::CalibrationTest,  "calibration and test", {false, false, true,  true}},
    {Action::BasicSettings,    "basic settings",       {false, false, true,  true}},
    {Action::Configuration,    "configuration",        {false, false, true,  true}},
    {Action::Language,         "language",             {false, true,  true,  true}},
    {Action::Backup,           "backup and restore",   {false, false, true,  true}},
    {Action::Nominal,          "nominal quantity",     {false, true,  true,  true}},
    {Action::UserManagement,   "user management",      {false, false, false, true}},
};
// Ties the table's length to kActionCount, so an action added to the enum with its count raised
// must also get a row here before this compiles.
static_assert(std::size(kActions) == kActionCount);

// Indexed by the Role's value, so the order must follow the enum (Operator, ShiftLead, Service,
// Administrator); ParseRole turns a matched index back into a Role the same way.
constexpr std::string_view kRoleNames[kRoleCount] = {"operator", "shift lead", "service", "administrator"};

const ActionRow* RowOf(Action action) {
  for (const ActionRow& row : kActions)
    if (row.action == action) return &row;
  return nullptr;
}

}  // namespace

bool Allows(Role role, Action action) {
  const ActionRow* row = RowOf(action);
  // A value beyond the four roles is refused rather than read past the end of the row.
  const auto index = static_cast<std::size_t>(role);
  return row != nullptr && index < row->allowed.size() && row->allowed[index];
}

std::string_view RoleName(Role role) {
  const auto index = static_cast<std::size_t>(role);
  // A role value beyond the table is shown as operator, the role with the fewest actions allowed.
  return index < std::size(kRoleNames) ? kRoleNames[index] : "operator";
}

std::optional<Role> ParseRole(std::string_view text) {
  std::string folded;
  // Lowercases ASCII letters and turns '-' and '_' into a blank, so "Shift_Lead" becomes "shift
  // lead" and matches index 1.
  for (const char c : text) folded += (c == '-' || c == '_') ? ' ' : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
  for (int i = 0; i < kRoleCount; ++i)
    if (folded == kRoleNames[i]) return static_cast<Role>(i);
  return std::nullopt;
}

std::string_view ActionName(Action action) {
  const ActionRow* row = RowOf(action);
  return row != nullptr ? row->name : "?";
}

}  // namespace users
