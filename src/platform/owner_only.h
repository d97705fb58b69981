// Files that only the console's own account may read (the users file with
// its PIN hashes).
#pragma once

#include <string>

namespace platform {

// Takes read and write from group and others; empty text or the error.
std::string RestrictToOwner(const std::string& path);

}  // namespace platform
