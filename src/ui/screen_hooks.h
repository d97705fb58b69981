// What the drawing layer asks of the screens above it. A pop-up must draw
// again whatever it covered, and a program button shows what its program
// file holds; ui knows neither the screens nor the files, so the screens
// register these answers at start-up.
#pragma once

#include <functional>
#include <string>

#include "ui/screen_object.h"

namespace ui {

// Draws `under` again after a pop-up if it is a table the hook knows, and
// says whether it did. Hooks are asked in the order they were added; a
// table no hook knows goes to the default (the options menu: tab bar and
// tab), or without one is simply redrawn.
using RestoreHook = std::function<bool(ScreenTable& under)>;
void AddRestoreHook(RestoreHook hook);
void SetDefaultRestore(std::function<void(ScreenTable& under)> restore);
// Runs the hooks for `under` (used by RestoreScreenUnder).
void RunRestoreHooks(ScreenTable& under);

// The caption of a program button (Alt+0..Alt+9 keys) and the name drawn
// beside it, read afresh on every draw.
struct ProgramButtonText {
  std::string caption;
  std::string name;
};
using ProgramButtonSource = std::function<ProgramButtonText(ScreenTable& table, const ScreenObject& button)>;
void SetProgramButtonSource(ProgramButtonSource source);
// Nothing when no source is set: the button keeps its caption.
const ProgramButtonSource& ProgramButtons();

// Runs after the whole-screen background was drawn, so that the screen that
// lies on it marks its objects for redraw.
void SetBackgroundHook(std::function<void()> hook);
void RunBackgroundHook();

// Whether a form on the screen holds edits that are not yet saved, asked
// before '@' ends the console. Each editing screen adds one that answers
// for itself (and says no while it is not shown).
using UnsavedEditsHook = std::function<bool()>;
void AddUnsavedEditsHook(UnsavedEditsHook hook);
// True when any hook says so.
bool AnyUnsavedEdits();

// A form's flag of edits not yet saved, cleared when a visit of the form
// begins and again when it ends, however it ends; the key loop sets it when
// a key changes a field and clears it when the form is saved.
class EditsOfVisit {
 public:
  explicit EditsOfVisit(bool& edited) : edited_(edited) { edited_ = false; }
  ~EditsOfVisit() { edited_ = false; }
  EditsOfVisit(const EditsOfVisit&) = delete;
  EditsOfVisit& operator=(const EditsOfVisit&) = delete;

 private:
  bool& edited_;
};

}  // namespace ui
