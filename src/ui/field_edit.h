// In-place editing of the edit fields (and the sign and check toggles) of a
// screen table: focus, cursor, typing under a mask, deleting, and keeping two
// related fields in order. Only the character cells that change are drawn,
// white on blue as the focused field looks.
#pragma once

#include <cstdint>

#include "ui/screen_object.h"

namespace ui {

// The focused field (table index, -1 = none) and the cursor in its text.
struct EditState {
  int16_t focused = -1;
  int16_t cursor = 0;
};

void FocusPrevField(ScreenTable& table, EditState& state);
void FocusNextField(ScreenTable& table, EditState& state);
// Focuses the field (or toggle) at the index, as a finger chooses it.
void FocusField(ScreenTable& table, EditState& state, int16_t index);
// Focuses the first field of the table (or none) with the cursor at 0, as a
// screen does on entry; clears the highlight of every other field.
void FocusFirstField(ScreenTable& table, EditState& state);

void FieldLeft(ScreenTable& table, EditState& state);
void FieldRight(ScreenTable& table, EditState& state);
void FieldBackspace(ScreenTable& table, EditState& state);
void FieldDelete(ScreenTable& table, EditState& state);
// Empties the focused field, the cursor at its start (the keypad's "C");
// typing then fills it afresh, over nothing.
void FieldClear(ScreenTable& table, EditState& state);
// Types a key into the focused field under its mask; 1 consumed, 0 refused.
// On a sign or check toggle any typed character toggles the flag. Control
// characters and extended keys are refused by fields and toggles alike.
int16_t FieldType(ScreenTable& table, EditState& state, int16_t key);

// With '>' and A > B, or '<' and A < B, B takes A's value.
// Both answer whether field b was changed.
bool KeepOrderInt(ScreenTable& table, int16_t id_a, char relation, int16_t id_b);
bool KeepOrderFloat(ScreenTable& table, int16_t id_a, char relation, int16_t id_b);

// The editing keys every editing screen shares: Left, Right, Backspace and
// Del move and delete, the keypad's clear key empties the field; any other
// key goes to FieldType. Returns false for a
// key that the field refused.
bool HandleFieldEditingKey(ScreenTable& table, EditState& state, int16_t key);
// The same, and what the key did to the focused field: whether the operator
// typed into it (a character it took, Backspace or Del; the value is then the
// operator's, even where the text came out as it was) and whether its text
// or flag changed (the form then holds an edit that is not yet saved).
struct FieldKeyEffect {
  bool typed = false;
  bool changed = false;
};
FieldKeyEffect EditFocusedField(ScreenTable& table, EditState& state, int16_t key);

}  // namespace ui
