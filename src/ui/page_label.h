// The page caption of the program lists ("Pagina %d van 9"). Its format is a
// language text, so it is never handed to printf or scanf: it is used only
// through these functions, which understand exactly one %d (and %%).
#pragma once

#include <string>
#include <string_view>

namespace ui {

const std::string& PageLabelFormat();
// Takes a language's format when it holds exactly one %d and no other
// conversion; otherwise keeps the current one. Cut to 41 characters.
bool SetPageLabelFormat(std::string_view format);
// The caption for a page number (1-based).
std::string FormatPageLabel(int page);
// The page number read back from a caption, or 0 when it does not match.
int ScanPageLabel(std::string_view text);

}  // namespace ui
