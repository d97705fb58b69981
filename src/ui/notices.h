// Notices for the operator from parts of the console that run beside the
// screens (the production record's writer thread, the plant's publisher).
// Posting is safe from any thread; the main screen takes a notice on its
// next pass and shows it in a box. A notice already waiting is not posted
// twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ui {

void PostNotice(const std::string& text);
// A notice of the message table (a text the language files hold): its text
// is looked up when it is taken, in the language shown then.
void PostMessageNotice(int number);
// Taken on the console's thread.
std::optional<std::string> TakeNotice();

// A notice about the plant's side (the broker) for the status line of every
// screen, shown there for a while where the unit has nothing worse to say;
// never a box over the operator's work. `message`: its number in the message
// table (0: the text as given). Any thread.
void PostStatusLineNotice(int message, const std::string& text);
// The status line notice to show now, if one is showing (console thread).
std::optional<std::string> StatusLineNoticeNow();
// How long a status line notice is shown.
inline constexpr int64_t kStatusLineNoticeMs = 20'000;
// A short word on the status line for the operator's last key or tap that
// did nothing there (a bucket the machine has not, a button that cannot act
// now): shown before a notice, for a few seconds. Console thread.
void PostStatusLineHint(const std::string& text);
inline constexpr int64_t kStatusLineHintMs = 5'000;

}  // namespace ui
