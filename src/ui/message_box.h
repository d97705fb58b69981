// Modal questions and notices drawn over the current screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/screen_object.h"

namespace ui {

// Button kinds of ShowMessageBox; adding 128 gives a red title.
constexpr int16_t BOX_OK = 1;
constexpr int16_t BOX_CANCEL = 2;
constexpr int16_t BOX_OK_CANCEL = 3;
constexpr int16_t BOX_YES = 4;
constexpr int16_t BOX_NO = 8;
constexpr int16_t BOX_YES_NO = 12;
constexpr int16_t BOX_RED_TITLE = 128;

// Shows title, up to five lines of body ("\n" separated) and the buttons of
// the kind over the table `under`; returns the id of the button taken (1 or
// 2), or 2 after Esc. Afterwards the screen underneath is drawn again.
int16_t ShowMessageBox(ScreenTable& under, std::string_view title, std::string_view body, int16_t kind);
// Whether a message box is waiting for its answer (boxes do not stack).
bool MessageBoxOpen();

// A two-line purple notice ("<text>" / "Geef een toets") that waits for any
// key and puts back the pixels it covered. Returns the key.
int16_t ShowKeyPopup(std::string_view text);

// A key that leaves a form with typed work not saved: asked first, on
// "Nee". True when the operator chose to leave (the edits are lost).
bool LeaveDroppingEdits(ScreenTable& under);

// Tells the operator that a value did not reach the weighing unit: it was
// not executed (Esc, or a link that stayed down), so nothing after it was
// sent either.
void ShowValueNotWritten(ScreenTable& under, std::string_view what);

// Draws again the screen a pop-up covered, as the screen that owns the table
// registered (see screen_hooks.h): the main screen with its background, a
// configuration page, an options tab with its tab bar.
void RestoreScreenUnder(ScreenTable& under);

// The table of the key pop-up (its texts can be replaced by a language) and
// its second line, "Geef een toets".
ScreenTable& KeyPopupTable();
constexpr int16_t kKeyPromptText = 309;

}  // namespace ui
