// The console's texts (code page 437 bytes, padded with blanks to their
// field) as the world outside reads them, and back: UTF-8 for files,
// reports and the network, code page 437 for the screen and typed text.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Stops at a NUL byte; trailing blanks are dropped.
std::string OutsideText(std::string_view text);

// Every byte up to a NUL as its character in UTF-8, blanks kept: what the
// production record stores, so that the audit trail keeps a change that
// only added or removed a blank.
std::string Utf8FromCodePage437(std::string_view text);

// UTF-8 back to the screen's code page; a character the code page does not
// have, or bytes that are no UTF-8 (a record written before its texts were
// converted), become '?'.
std::string CodePage437FromUtf8(std::string_view text);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD,
// for output that declares itself UTF-8.
std::string ValidUtf8(std::string_view text);

// For a terminal: control characters (C0, DEL, C1) shown as \xNN, so that a
// text from the record cannot move the cursor, clear the screen or colour
// what follows it. Bytes that are no UTF-8 become U+FFFD.
std::string VisibleControls(std::string_view text);

// Text from outside (UTF-8: typed in the window, sent by a browser) as code
// page 437 bytes; characters that the code page lacks are dropped.
std::string Utf8ToCodePage437(std::string_view text);

}  // namespace platform
