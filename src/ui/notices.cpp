/*
 * Keeps, under one mutex, a queue of box notices plus a single status line notice and hint, so any
 * thread may post while the console thread reads. Post appends a notice unless an equal one (same
 * text and number) is already waiting, and TakeNotice pops the oldest. A message number becomes
 * text only when it is read, outside the lock. StatusLineNoticeNow prefers a fresh hint to the
 * notice and lets each expire by the monotonic clock.
 */
#include "ui/notices.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "ui/message_texts.h"

namespace ui {

namespace {

// A notice waiting: a text, or the number of one in the message table.
struct Waiting {
  std::string text;
  int message = 0;
  bool operator==(const Waiting&) const = default;
};

std::mutex notices_mutex;
std::deque<Waiting> waiting;
// The status line notice and when it was posted.
Waiting status_line_notice;
int64_t status_line_posted_ms = 0;
std::string status_line_hint;
int64_t status_line_hint_ms = 0;

// Equality compares both fields, so one text posted once as text and once by its number counts as
// two notices.
void Post(Waiting notice) {
  const std::lock_guard lock(notices_mutex);
  if (std::find(waiting.begin(), waiting.end(), notice) == waiting.end()) waiting.push_back(std::move(notice));
}

}  // namespace

void PostNotice(const std::string& text) { Post({text, 0}); }

void PostMessageNotice(int number) { Post({{}, number}); }

std::optional<std::string> TakeNotice() {
  Waiting notice;
  {
    const std::lock_guard lock(notices_mutex);
    if (waiting.empty()) return std::nullopt;
    notice = std::move(waiting.front());
    waiting.pop_front();
  }
  // A nonzero number wins: the text is used only when the number is 0.
  if (notice.message != 0) return MessageText(notice.message);
  return notice.text;
}

}  // namespace ui

namespace ui {

void PostStatusLineNotice(int message, const std::string& text) {
  const std::lock_guard lock(notices_mutex);
  status_line_notice = {text, message};
  status_line_posted_ms = platform::MonotonicMs();
}

void PostStatusLineHint(const std::string& text) {
  const std::lock_guard lock(notices_mutex);
  status_line_hint = text;
  status_line_hint_ms = platform::MonotonicMs();
}

std::optional<std::string> StatusLineNoticeNow() {
  Waiting notice;
  {
    const std::lock_guard lock(notices_mutex);
    // A hint counts for 5000 ms and an empty hint never does; while it counts the notice is not
    // looked at, but the notice's own 20 s keep running.
    if (!status_line_hint.empty() && platform::MonotonicMs() - status_line_hint_ms <= kStatusLineHintMs)
      return status_line_hint;
    // A notice equal to Waiting{} (empty text, number 0) counts as none, so posting 0 with an
    // empty text clears it. Example: posted at 1000 ms, it shows up to and including 21000 ms.
    if (status_line_notice == Waiting{} || platform::MonotonicMs() - status_line_posted_ms > kStatusLineNoticeMs)
      return std::nullopt;
    notice = status_line_notice;
  }
  if (notice.message != 0) return MessageText(notice.message);
  return notice.text;
}

}  // namespace ui
