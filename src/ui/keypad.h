// The keypad a finger types numbers with: opened beside a number field that
// a finger chose (form.h), over the screen and never over the field itself.
// Its buttons carry the keys they type - the digits, the language's decimal
// separator, Backspace, Left, Right and Enter - and reach the form through
// the keyboard reader as typed keys do; its "Esc" closes the keypad alone.
// Closed, it puts back what it covered, as the boxes do.
#pragma once

#include <cstdint>

#include "ui/screen_object.h"

namespace ui {

// A field whose mask takes digits only (with its separator places): a
// number, not a text or a password.
bool IsNumberField(const ScreenObject& field);

// Opens the keypad beside the field (its index in `owner`), or moves it
// there; the owner stays the current table.
void OpenKeypad(ScreenTable& owner, int16_t field);
// Puts back what the keypad covered; nothing when it is not open.
void CloseKeypad();
bool KeypadOpen();
// The table the keypad belongs to, and the field it types into (-1 when
// closed).
ScreenTable* KeypadOwner();
int16_t KeypadField();
// Draws the keypad again (over a screen drawn again under it), or its
// buttons marked for redraw; the owner stays the current table.
void RedrawKeypad();
void DrawKeypadChanges();
// The keypad's objects: a panel, then its buttons.
ScreenTable& KeypadTable();
// The index of the button that closes the keypad.
constexpr int16_t kKeypadCloseIndex = 13;

}  // namespace ui
