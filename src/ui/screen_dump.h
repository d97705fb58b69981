// The objects of the screen shown, as text: what the headless display's key
// script writes with "dump", so a test can read what an operator would see.
#pragma once

#include <string>

#include "ui/screen_object.h"

namespace ui {

// One line an object, in table order: id, type, highlight, flag and text
// separated by tabs (a line break in a text is written as "\n").
std::string DumpTable(ScreenTable& table);
std::string DumpCurrentScreen();

}  // namespace ui
