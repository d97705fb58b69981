// Turns screen tables into pixels in the console's 3-D look: light-grey
// faces, black and white bevels, blue title bars, white-on-blue focused
// fields and large values in the stroked font.
#pragma once

#include <cstdint>

#include "ui/screen_object.h"

namespace ui {

// Screen geometry chosen at start-up: 640 x 480 (scale 1.0, right limit 630)
// or 800 x 600 (scale 1.25, right limit 790). Table coordinates are design
// units of a 640 x 480 screen and are scaled when drawn.
double ScaleFactor();
int RightLimit();
void SetScreenGeometry(bool large_screen);

// The 19 palette entries of the console's look.
void SetConsolePalette();

// Draws every object marked for redraw (and makes the table current).
void DrawTable(ScreenTable& table);
// Marks every object for redraw, then DrawTable.
void RedrawTable(ScreenTable& table);
// The whole-screen panel with the logo; marks the main screen for redraw.
void DrawScreenBackground();
void DrawLogo(int size, int x, int y);
// Dashed frame 4 pixels inside the object.
void DrawFocusFrame(ScreenObject object);

// Scaled coordinate: trunc(value * ScaleFactor).
int Scaled(double value);

}  // namespace ui
