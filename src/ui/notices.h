// Notices for the operator from parts of the console that run beside the
// screens (the production record's writer thread, the plant's publisher).
// Posting is safe from any thread; the main screen takes a notice on its
// next pass and shows it in a box. A notice already waiting is not posted
// twice.
#pragma once

#include <optional>
#include <string>

namespace ui {

void PostNotice(const std::string& text);
// A notice of the message table (a text the language files hold): its text
// is looked up when it is taken, in the language shown then.
void PostMessageNotice(int number);
// Taken on the console's thread.
std::optional<std::string> TakeNotice();

}  // namespace ui
