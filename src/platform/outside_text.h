// The console's texts (code page 437 bytes, padded with blanks to their
// field) as the world outside reads them: UTF-8, without the padding; and
// the world's text as the console's code page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Stops at a NUL byte; trailing blanks are dropped.
std::string OutsideText(std::string_view text);

// Text from outside (UTF-8: typed in the window, sent by a browser) as code
// page 437 bytes; characters that the code page lacks are dropped.
std::string Utf8ToCodePage437(std::string_view text);

}  // namespace platform
