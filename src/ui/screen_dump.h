// The objects of the screen shown, as text: what the headless display's key
// script writes with "dump", so a test can read what an operator would see.
#pragma once

#include <string>

#include "ui/screen_object.h"

namespace ui {

// One line an object, in table order, five fields separated by tabs:
//   id         the object's id (0 for a drawing without one)
//   type       its kind, an OBJ_ code of ui/screen_object.h (0 a button,
//              1 a label, 2 an edit field, 21 a check box, 22 hidden,
//              26 a greyed button, ...)
//   highlight  2 drawn pressed (the field the cursor is in, the button or
//              entry chosen), 0 as drawn
//   flag       a check box ticked (1) or a sign toggle's state; else what
//              the screen keeps there (0 mostly)
//   text       the text as the screen holds it, trailing blanks included,
//              in UTF-8 (the screen's code page 437 converted, the code
//              page's graphic characters for its bytes below 32), a line
//              break in a text written as "\n" and a star-masked field's
//              characters as stars.
std::string DumpTable(ScreenTable& table);
std::string DumpCurrentScreen();

}  // namespace ui
