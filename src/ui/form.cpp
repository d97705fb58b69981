#include "ui/form.h"

#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/keypad.h"
#include "ui/touch.h"

namespace ui {
namespace {

bool FieldsOpen(const Form& form) { return !form.fields_open || form.fields_open(); }

const FormKey* KeyOfScreen(const Form& form, int16_t key) {
  for (const FormKey& entry : form.keys)
    if (entry.key == key) return &entry;
  return nullptr;
}

// Up goes to the previous field, Down and Enter to the next (after the last
// comes the first), each only out of a field the cursor may leave.
void MoveToField(Form& form, bool forward) {
  if (!FieldsOpen(form) || !MayLeaveField(form)) return;
  if (form.field_left) form.field_left(form.edit.focused);
  forward ? FocusNextField(form.table, form.edit) : FocusPrevField(form.table, form.edit);
}

void TypeIntoField(Form& form, int16_t key) {
  if (!FieldsOpen(form)) return;
  const int16_t focused = form.edit.focused;
  const FieldKeyEffect effect = EditFocusedField(form.table, form.edit, key);
  if (effect.typed && form.field_typed) form.field_typed(focused);
  if (effect.changed && form.field_changed) form.field_changed(focused);
}

// A finger on a field: the cursor goes there by the rule every move
// follows. A finger on a check box or sign toggle also flips it, as a typed
// character would.
void TapField(Form& form, int16_t index) {
  if (index < 0 || !FieldsOpen(form)) return;
  const int16_t type = form.table[index].type;
  const bool toggle = type == OBJ_CHECK || type == OBJ_SIGN;
  if (type != OBJ_EDIT && !toggle) return;
  if (index != form.edit.focused) {
    if (!MayLeaveField(form)) return;
    if (form.field_left) form.field_left(form.edit.focused);
    FocusField(form.table, form.edit, index);
  }
  if (toggle) TypeIntoField(form, ' ');
  // Typed by finger: the keypad of the field's kind beside the field (none
  // for a toggle).
  OpenKeypad(form.table, index, form.text_keys);
}

// The keypad follows the cursor from field to field of its kind (Enter on
// it moves the cursor on) and closes elsewhere; drawn again after every key,
// over a box or anything else the key drew under it.
void KeepKeypadWithCursor(Form& form, bool after_a_key) {
  if (!KeypadOpen() || KeypadOwner() != &form.table) return;
  const int16_t focused = form.edit.focused;
  if (focused == KeypadField()) {
    after_a_key ? RedrawKeypad() : DrawKeypadChanges();
  } else if (focused >= 0 && KeypadFits(form.table[focused])) {
    OpenKeypad(form.table, focused, form.text_keys);
  } else {
    CloseKeypad();
  }
}

FormStep HandleKey(Form& form, int16_t key) {
  if (const FormKey* entry = KeyOfScreen(form, key); entry != nullptr) {
    if (entry->field == FieldFirst::Checked && !MayLeaveField(form)) return FormStep::Stay;
    return entry->action ? entry->action() : FormStep::Stay;
  }
  switch (key) {
    case KEY_NONE:
      break;
    case KEY_UP:
      MoveToField(form, false);
      break;
    case KEY_DOWN:
    case KEY_ENTER:
      MoveToField(form, true);
      break;
    case KEY_TAP:
      if (TappedIndex(KeypadTable()) == KeypadCloseIndex()) {
        CloseKeypad();
      } else {
        TapField(form, TappedIndex(form.table));
      }
      break;
    default:
      TypeIntoField(form, key);
      break;
  }
  return FormStep::Stay;
}

}  // namespace

bool MayLeaveField(Form& form) {
  // Nothing to check in fields that hold no value of the operator's yet.
  if (!FieldsOpen(form)) return true;
  const int16_t focused = form.edit.focused;
  if (ValidateObject(form.table, focused) != 0 && (!form.field_check || focused < 0 || form.field_check(focused)))
    return true;
  form.edit.cursor = 0;
  return false;
}

int16_t RunForm(Form& form) {
  for (;;) {
    const int16_t key = ReadKey(form.wait_hundredths ? form.wait_hundredths() : 0);
    FlushKeys();
    if (form.before_key) form.before_key();
    if (HandleKey(form, key) == FormStep::Leave) {
      CloseKeypad();
      return key;
    }
    if (form.after_key) form.after_key();
    KeepKeypadWithCursor(form, key != KEY_NONE);
  }
}

}  // namespace ui
