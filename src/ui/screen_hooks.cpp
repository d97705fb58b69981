/*
 * Holds the answers that screens register for the drawing layer, each kept in a function-local
 * static so it exists on first use whatever the start-up order. The Add functions append and the
 * Set functions replace. RunRestoreHooks asks the restore hooks in insertion order until one
 * claims the table, then falls back to the default restore or a plain redraw. AnyUnsavedEdits
 * stops at the first hook that answers yes.
 */
#include "ui/screen_hooks.h"

#include <utility>
#include <vector>

#include "ui/render.h"

namespace ui {
namespace {

std::vector<RestoreHook>& RestoreHooks() {
  static std::vector<RestoreHook> hooks;
  return hooks;
}

ProgramButtonSource& ButtonSource() {
  static ProgramButtonSource source;
  return source;
}

std::function<void(ScreenTable&)>& DefaultRestore() {
  static std::function<void(ScreenTable&)> restore;
  return restore;
}

std::function<void()>& BackgroundHook() {
  static std::function<void()> hook;
  return hook;
}

std::vector<UnsavedEditsHook>& UnsavedEditsHooks() {
  static std::vector<UnsavedEditsHook> hooks;
  return hooks;
}

}  // namespace

void AddRestoreHook(RestoreHook hook) { RestoreHooks().push_back(std::move(hook)); }

void RunRestoreHooks(ScreenTable& under) {
  for (const RestoreHook& hook : RestoreHooks()) {
    // The first hook that claims the table ends the search, so neither the default nor a plain
    // redraw runs after it.
    if (hook(under)) return;
  }
  if (DefaultRestore()) {
    DefaultRestore()(under);
  } else {
    RedrawTable(under);
  }
}

void SetDefaultRestore(std::function<void(ScreenTable&)> restore) { DefaultRestore() = std::move(restore); }

void SetProgramButtonSource(ProgramButtonSource source) { ButtonSource() = std::move(source); }
const ProgramButtonSource& ProgramButtons() { return ButtonSource(); }

void SetBackgroundHook(std::function<void()> hook) { BackgroundHook() = std::move(hook); }
void RunBackgroundHook() {
  if (BackgroundHook()) BackgroundHook()();
}

void AddUnsavedEditsHook(UnsavedEditsHook hook) { UnsavedEditsHooks().push_back(std::move(hook)); }

bool AnyUnsavedEdits() {
  for (const UnsavedEditsHook& hook : UnsavedEditsHooks())
    if (hook()) return true;
  return false;
}

}  // namespace ui
