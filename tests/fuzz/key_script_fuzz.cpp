// The key script (ZELO_KEYS): parsed as the console parses it at start-up,
// then played to its end as the keyboard reader plays it, the clock moved on
// by what the player asks to wait. Steps that write files or wait for one
// (snap, dump, await) are parsed but not played: their paths come from the
// input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_script.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool TouchesFiles(const platform::ScriptStep& step) {
  using Kind = platform::ScriptStep::Kind;
  return step.kind == Kind::Snap || step.kind == Kind::Dump || step.kind == Kind::Await;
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
  for (const platform::ScriptStep& step : steps) {
    Check(step.line >= 1);
    Check(step.wait_ms >= 0);
  }
  std::erase_if(steps, TouchesFiles);
  const std::size_t step_count = steps.size();

  platform::KeyScriptPlayer player(std::move(steps));
  int64_t now_ms = 0;
  std::size_t turns = 0;
  while (!player.Finished()) {
    // Every turn of the reader either takes a key, lets a step go or waits
    // for the time the player names; a script cannot hold the reader.
    Check(++turns <= 4 * step_count + 4);
    if (player.KeyWaiting(now_ms)) {
      Check(player.TakeKey(now_ms) != 0);
      continue;
    }
    const int wait_ms = player.MsUntilNextStep(now_ms);
    Check(wait_ms >= 0);
    now_ms += wait_ms;
  }
  return 0;
}
