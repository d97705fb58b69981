/*
 * Holds one check for the whole program: a later SetPermissionCheck replaces the earlier one, and
 * nullptr lets every action through.
 */
#include "users/permission.h"

namespace users {

namespace {
PermissionCheck permission_check = nullptr;
}  // namespace

void SetPermissionCheck(PermissionCheck check) { permission_check = check; }

bool Permitted(Action action) { return permission_check == nullptr || permission_check(action); }

}  // namespace users
