// Notices for the operator from parts of the console that run beside the
// screens (the production record's writer thread). Posting is safe from any
// thread; the main screen takes a notice on its next pass and shows it in a
// box. A text already waiting is not posted twice.
#pragma once

#include <optional>
#include <string>

namespace ui {

void PostNotice(const std::string& text);
std::optional<std::string> TakeNotice();

}  // namespace ui
