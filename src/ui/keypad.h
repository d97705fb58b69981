// The keypad a finger types with: opened beside a field that a finger chose
// (form.h), over the screen and never over the field itself, nor over the
// field's hint (a text on its row) or the form's buttons where the screen
// has room elsewhere. It stays where it opened while the cursor goes on to
// fields it does not cover. A number field gets the numbers - the digits,
// the language's decimal separator, Backspace, Left, Right, Enter and "C",
// which empties the field; a text or password field gets the
// letters - A to Z, the digits, space, the code page's accented capitals,
// sharp s and hyphen, Backspace, Left, Right and Enter - unless its form
// asks for the numbers (a code of digits behind stars).
// Its buttons reach the form through the keyboard reader as typed keys do;
// its "Esc" closes the keypad alone. Closed, it puts back the picture it
// covered, as the boxes do, and draws again only what changed under it.
#pragma once

#include <cstdint>

#include "ui/screen_object.h"

namespace ui {

// A field whose mask takes digits only (with its separator places): a
// number, not a text or a password.
bool IsNumberField(const ScreenObject& field);
// Any other field with a mask: a text, or a password its stars hide.
bool IsTextField(const ScreenObject& field);
// Whether the keypad open is the one for this field's kind.
bool KeypadFits(const ScreenObject& field);

// The keys a text field (a mask that is not a number's) is typed with: the
// letters, or the numbers for a code of digits hidden by stars (the access
// code is the machine number).
enum class TextKeys { Letters, Numbers };

// Opens the keypad of the field's kind beside the field (its index in
// `owner`), or moves it there; the owner stays the current table. A field
// that takes no typing gets none.
void OpenKeypad(ScreenTable& owner, int16_t field, TextKeys text_keys = TextKeys::Letters);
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
// The keypad's objects (the one open, or last open): a panel, then its
// buttons.
ScreenTable& KeypadTable();
// The index of the button that closes it.
int16_t KeypadCloseIndex();

}  // namespace ui
