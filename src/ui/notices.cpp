#include "ui/notices.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace ui {

namespace {

std::mutex notices_mutex;
std::deque<std::string> waiting;

}  // namespace

void PostNotice(const std::string& text) {
  const std::lock_guard lock(notices_mutex);
  if (std::find(waiting.begin(), waiting.end(), text) == waiting.end()) waiting.push_back(text);
}

std::optional<std::string> TakeNotice() {
  const std::lock_guard lock(notices_mutex);
  if (waiting.empty()) return std::nullopt;
  std::string text = std::move(waiting.front());
  waiting.pop_front();
  return text;
}

}  // namespace ui
