// The console's texts (code page 437 bytes, padded with blanks to their
// field) as the world outside reads them: UTF-8, without the padding.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Stops at a NUL byte; trailing blanks are dropped.
std::string OutsideText(std::string_view text);

}  // namespace platform
