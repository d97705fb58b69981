// The key loop of a form: the edit fields (and check boxes and sign toggles)
// of a screen table, moved through and typed into, with a table of the
// screen's own keys beside them.
//
// Every form leaves a field by one rule. The cursor leaves a field (Up,
// Down, Enter, or a key of the screen that acts on the form, such as F2 "Ok")
// only when the field's value passes its check: the field's validator, then
// the form's own check of it. A value that fails is answered with the box of
// the check ("Fout" / "Invoer niet geldig") and the field keeps the cursor,
// back at its first position. Keys that give the form up as it stands (Esc,
// F3, Tab and Shift+Tab out of a screen that keeps nothing) check nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/field_edit.h"
#include "ui/keypad.h"
#include "ui/screen_object.h"

namespace ui {

// After a key of the screen's own table: the form goes on, or its loop ends.
enum class FormStep { Stay, Leave };

// What a key of the screen's own table needs of the field with the cursor.
enum class FieldFirst {
  Checked,     // the cursor must be allowed to leave it, else the key does nothing
  AsItStands,  // nothing: the key gives the form up, or does not touch it
};

struct FormKey {
  int16_t key = 0;
  FieldFirst field = FieldFirst::AsItStands;
  std::function<FormStep()> action;  // none: the key does nothing
};

struct Form {
  Form(ScreenTable& table_, EditState& edit_) : table(table_), edit(edit_) {}

  ScreenTable& table;
  EditState& edit;
  // The screen's own keys. They come before Up, Down and Enter, which
  // otherwise move to the previous and next field; any key not named here is
  // an editing key (ui/field_edit).
  std::vector<FormKey> keys;

  // How long a key is waited for, in hundredths of a second (0: no limit).
  std::function<int16_t()> wait_hundredths;
  // Every turn, after a key (or none) was read and before it is handled.
  std::function<void()> before_key;
  // Every turn in which the form stays, after the key was handled.
  std::function<void()> after_key;
  // Whether the fields hold values to work with: while they do not (the
  // unit's values have not come in), the cursor stays where it is, typing is
  // refused and nothing is checked.
  std::function<bool()> fields_open;
  // The form's own check of a field whose validator passed, answering false
  // after showing its own box.
  std::function<bool(int16_t index)> field_check;
  // A field the cursor leaves with a valid value, before it moves on.
  std::function<void(int16_t index)> field_left;
  // A key typed into a field changed its text or flag.
  std::function<void(int16_t index)> field_changed;
  // A key was typed into a field, changed or not: what the field holds is
  // now the operator's value.
  std::function<void(int16_t index)> field_typed;
  // What a finger on a text field opens beside it: the letters, or the
  // numbers where the text is a code of digits.
  TextKeys text_keys = TextKeys::Letters;
};

// Whether the cursor may leave the focused field. When it may not, the box
// of the failed check has been shown and the cursor is at the field's start.
bool MayLeaveField(Form& form);

// Runs the form until a key of its table answers Leave; returns that key.
// Every key is read with ReadKey and followed by FlushKeys.
int16_t RunForm(Form& form);

}  // namespace ui
