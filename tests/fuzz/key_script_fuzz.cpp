// The key script (ZELO_KEYS): parsed as the console parses it at start-up,
// then played as the keyboard reader plays it, the clock moved on by what the
// player asks to wait, for a few thousand looks (a repeat may go on until the
// console ends). Steps that write files or wait for one (snap, dump, await)
// are parsed but played as waits of no time: their paths come from the
// input. Besides the sanitizers, the player must never keep the reader
// looking without a key or the clock moving for longer than its steps can
// explain, and the repeats must be paired.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_script.h"

namespace {

using Kind = platform::ScriptStep::Kind;

constexpr int kLooks = 4000;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckSteps(const std::vector<platform::ScriptStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const platform::ScriptStep& step = steps[i];
    Check(step.line >= 1);
    Check(step.wait_ms >= 0);
    if (step.kind == Kind::Key || step.kind == Kind::AltDigit) Check(step.code > 0);
    if (step.kind == Kind::Repeat) {
      Check(step.partner > i && step.partner < steps.size());
      Check(steps[step.partner].kind == Kind::EndRepeat && steps[step.partner].partner == i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::ScriptStep> steps;
  std::string error;
  if (!platform::ParseKeyScript(text, steps, error)) {
    Check(!error.empty());
    return 0;
  }
  CheckSteps(steps);
  for (platform::ScriptStep& step : steps) {
    if (step.kind != Kind::Snap && step.kind != Kind::Dump && step.kind != Kind::Await) continue;
    step.kind = Kind::Wait;
    step.wait_ms = 0;
  }
  const std::size_t step_count = steps.size();

  platform::KeyScriptPlayer player(std::move(steps));
  int64_t now_ms = 0;
  std::size_t looks_without_progress = 0;
  for (int look = 0; look < kLooks && !player.Finished(); ++look) {
    if (player.KeyWaiting(now_ms)) {
      Check(player.TakeKey(now_ms) != 0);
      looks_without_progress = 0;
      continue;
    }
    const int wait_ms = player.MsUntilNextStep(now_ms);
    Check(wait_ms >= 0);
    now_ms += wait_ms;
    looks_without_progress = wait_ms > 0 ? 0 : looks_without_progress + 1;
    Check(looks_without_progress <= step_count + 2);
  }
  return 0;
}
