/*
 * Draws screen tables in the console's bevelled look through gfx calls. DrawTable hands each
 * object marked with redraw 1 to DrawObject, which picks a helper by type. Buttons, boxes, fields
 * and check boxes become a Face (scaled rectangle, colours, one or two text lines), which DrawFace
 * paints as a bevel with text. Every coordinate passes through scale_factor, and program names
 * stop at right_limit; SetScreenGeometry sets both. Several helpers write back into the object:
 * boxes and fields drop their second line, and check boxes, sign fields and program buttons get
 * their text set.
 */
#include "ui/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/error_stop.h"
#include "platform/graphics.h"
#include "ui/screen_hooks.h"
#include "ui/touch.h"

namespace ui {
namespace {

// Palette indices of the console's look.
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kRed = 4;
constexpr int kPurple = 5;
constexpr int kYellow = 6;
constexpr int kWhite = 7;
constexpr int kBlack = 8;
constexpr int kMidGrey = 0;
constexpr int kLightGrey = 15;

// The character written into a checked box's text by DrawCheck.
constexpr char kCheckMark = static_cast<char>(251);

// Start at the 640 x 480 geometry and change only through SetScreenGeometry. right_limit is the
// pixel column that program names and the bar cleared behind them may not pass.
double scale_factor = 1.0;
int right_limit = 630;

// DrawFace stops the console on any style other than these two values.
enum class FaceStyle { Normal = 0, Pressed = 2 };
enum class FaceKind { Button, Box, Field, Check };

// What a face is drawn from: its rectangle in pixels, its colours and its
// one or two text lines.
struct Face {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  FaceStyle style = FaceStyle::Normal;
  // pressed_colour fills a Pressed face and normal_colour any other; each Draw helper sets both.
  int pressed_colour = kGreen;
  int normal_colour = kLightGrey;
  bool greyed = false;  // a button that cannot be chosen
  std::string line1;
  std::string line2;
};

// Truncates toward zero, so -2.5 gives -2 and 2.5 gives 2.
int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

void SolidLines(int thickness) { gfx::SetLineStyle(gfx::LineStyle::Solid, thickness); }

void BitmapText(int size) {
  gfx::SetTextStyle(gfx::FontKind::Bitmap8x8, size);
}

void TextAt(int x, int y, const std::string& text, int colour) {
  gfx::SetColor(colour);
  gfx::OutTextXY(x, y, text);
}

// The bevel shared by all faces: fill, thick inner frame in P, thin light or
// dark edges in Q, black outline.
void DrawBevel(const Face& face, int p, int q) {
  const int x = face.x;
  const int y = face.y;
  const int w = face.w;
  const int h = face.h;
  // The fill comes first and the black outline last, so the outline sits on top. The fill is inset
  // 3 pixels to stay inside the frame. Example: x 10, w 100 gives fill 13..107, thick frame
  // 11..109 and outline 10..110.
  gfx::SetFillColor(face.style == FaceStyle::Pressed ? face.pressed_colour : face.normal_colour);
  gfx::Bar(x + 3, y + 3, x + w - 3, y + h - 3);
  gfx::SetColor(p);
  SolidLines(3);
  gfx::Rectangle(x + 1, y + 1, x + w - 1, y + h - 1);
  gfx::SetColor(q);
  SolidLines(1);
  gfx::Line(x + 1, y + 1, x + w - 1, y + 1);
  gfx::Line(x + 2, y + 2, x + w - 2, y + 2);
  gfx::Line(x + w - 2, y + 2, x + w - 2, y + h - 2);
  gfx::Line(x + w - 1, y + 1, x + w - 1, y + h - 1);
  gfx::SetColor(kBlack);
  gfx::Rectangle(x, y, x + w, y + h);
}

// Two lines, each in black with a copy one pixel lower in `lower_colour`.
void DrawTwoEngravedLines(const Face& face, int lower_colour) {
  const int th = gfx::TextHeight("H");
  // The pair straddles the middle. Example: y 100, h 40, text height 8 gives t1 = 120 - 11 = 109
  // and t2 = 123.
  const int t1 = face.y + face.h / 2 - (th + 3);
  TextAt(face.x + 6, t1, face.line1, kBlack);
  TextAt(face.x + 6, t1 + 1, face.line1, lower_colour);
  const int t2 = t1 + th + 6;
  TextAt(face.x + 6, t2, face.line2, kBlack);
  TextAt(face.x + 6, t2 + 1, face.line2, lower_colour);
}

void DrawFace(const Face& face, FaceKind kind, int text_colour = kBlack) {
  if (face.style != FaceStyle::Normal && face.style != FaceStyle::Pressed)
    platform::ErrorStop("Softkey commnado unknown");
  const bool pressed = face.style == FaceStyle::Pressed;
  // Raised faces swap their light and dark edges when pressed; sunken ones
  // (fields, check boxes) keep them.
  int p = kBlack;
  int q = kWhite;
  // Boxes start with the reverse of a button's edges (light frame, dark lines) and swap them when
  // pressed, as buttons do.
  switch (kind) {
    case FaceKind::Button:
      p = pressed ? kWhite : kBlack;
      q = pressed ? kBlack : kWhite;
      break;
    case FaceKind::Box:
      p = pressed ? kBlack : kWhite;
      q = pressed ? kWhite : kBlack;
      break;
    case FaceKind::Field:
    case FaceKind::Check:
      p = kWhite;
      q = kBlack;
      break;
  }
  DrawBevel(face, p, q);

  BitmapText(1);
  const int th = gfx::TextHeight("H");
  switch (kind) {
    case FaceKind::Button:
      if (face.greyed) {
        // Engraved: a light copy one pixel lower and to the right.
        TextAt(face.x + 7, face.y + face.h / 2 - th / 2 + 1, face.line1, kWhite);
        TextAt(face.x + 6, face.y + face.h / 2 - th / 2, face.line1, kMidGrey);
      } else if (face.line2.empty()) {
        TextAt(face.x + 6, face.y + face.h / 2 - th / 2, face.line1, kBlack);
      } else {
        DrawTwoEngravedLines(face, kWhite);
      }
      break;
    case FaceKind::Box:
      if (face.line2.empty()) {
        // Black first, then the text colour one pixel lower, so coloured text keeps a black edge
        // on top.
        const int t = face.y + face.h / 2 - th / 2;
        TextAt(face.x + 6, t, face.line1, kBlack);
        TextAt(face.x + 6, t + 1, face.line1, text_colour);
      } else {
        DrawTwoEngravedLines(face, text_colour);
      }
      break;
    case FaceKind::Field: {
      // A pressed field is the focused one: white text on the blue fill that DrawEdit sets. With
      // no second line, an underscore is drawn over the start of the first line as a cursor.
      const int colour = pressed ? kWhite : kBlack;
      TextAt(face.x + 6, face.y + 7, face.line1, colour);
      if (!face.line2.empty()) {
        TextAt(face.x + 6, face.y + 15, face.line2, colour);
      } else if (pressed) {
        TextAt(face.x + 6, face.y + 7, "_", colour);
      }
      break;
    }
    case FaceKind::Check:
      TextAt(face.x + 6, face.y + 7, face.line1, pressed ? kWhite : kBlack);
      break;
  }
}

Face FaceOf(const ScreenObject& object) {
  // Only the rectangle and the style come from the object; highlight 2 gives Pressed and any other
  // value gives Normal. Colours and lines are left to the caller.
  Face face;
  face.x = Scaled(object.x);
  face.y = Scaled(object.y);
  face.w = Scaled(object.w);
  face.h = Scaled(object.h);
  face.style = object.highlight == 2 ? FaceStyle::Pressed : FaceStyle::Normal;
  return face;
}

// Splits a text at its first line break.
void SplitLines(const std::string& text, std::string& line1, std::string& line2) {
  // Example: "A\nB" gives "A" and "B". A text with no break gives the whole text and an empty
  // second line, since substr(0, npos) takes everything.
  const std::size_t at = text.find('\n');
  line1 = text.substr(0, at);
  line2 = at == std::string::npos ? std::string() : text.substr(at + 1);
}

// Boxes and fields keep only their first line once drawn: the line break is
// replaced by the end of the text in the object itself.
void SplitLinesInObject(ScreenObject& object, std::string& line1, std::string& line2) {
  // The text is copied into a string before CopyText overwrites the object's own buffer with the
  // first line.
  SplitLines(std::string(TextOf(object)), line1, line2);
  CopyText(object.text, kMaxText, line1);
}

// The program name beside a program button and the button's caption, read
// afresh on every draw from the screen that owns the buttons.
void PrepareProgramButton(ScreenTable& table, ScreenObject& object, int fill_colour) {
  // Clears the name area first, so a shorter name leaves no trace of a longer one. The bar is 20
  // spaces wide, shrunk one space at a time until it ends within right_limit. Example at scale
  // 1.0, x 400, w 150: the area starts at 555, and with 8-pixel spaces nine fit (627 ≤ 630) where
  // ten would not (635).
  const double s = scale_factor;
  const double right_of_button = object.x * s + object.w * s + 5;
  const int name_x = Trunc(right_of_button);
  const int name_y = Trunc(object.y * s + 5);

  BitmapText(1);
  gfx::SetFillColor(fill_colour);
  std::string spaces(20, ' ');
  const int th = gfx::TextHeight(spaces);
  while (!spaces.empty() && Trunc(gfx::TextWidth(spaces) + right_of_button) > right_limit) spaces.pop_back();
  gfx::Bar(name_x, name_y, Trunc(gfx::TextWidth(spaces) + right_of_button), Trunc(th + object.y * s + 5));

  const ProgramButtonSource& source = ProgramButtons();
  // With no source registered, the area stays cleared, no name is written and the button keeps its
  // current caption.
  if (!source) return;
  ProgramButtonText text = source(table, object);
  CopyText(object.text, kMaxText, text.caption);
  std::string name = std::move(text.name);

  while (!name.empty() && Trunc(gfx::TextWidth(name) + right_of_button) > right_limit) name.pop_back();
  TextAt(name_x, name_y, name, kBlack);
}

void DrawButtonLike(ScreenTable& table, ScreenObject& object, int fill_colour) {
  // Keys 520 to 529 mark program buttons.
  if (object.key >= 520 && object.key <= 529) PrepareProgramButton(table, object, fill_colour);
  Face face = FaceOf(object);
  // A finger on the button turns its look over until it is lifted.
  if (FingerIsOn(object)) face.style = face.style == FaceStyle::Pressed ? FaceStyle::Normal : FaceStyle::Pressed;
  face.pressed_colour = kGreen;
  face.normal_colour = fill_colour;
  // Grey buttons draw their first line only, engraved in mid grey; their second line is ignored.
  face.greyed = object.type == OBJ_BUTTON_GREY;
  SplitLines(std::string(TextOf(object)), face.line1, face.line2);
  DrawFace(face, FaceKind::Button);
}

void DrawBox(ScreenObject& object, int fill_colour, int text_colour) {
  Face face = FaceOf(object);
  // Boxes are always drawn unpressed, whatever their highlight.
  face.style = FaceStyle::Normal;
  face.pressed_colour = kGreen;
  face.normal_colour = fill_colour;
  SplitLinesInObject(object, face.line1, face.line2);
  DrawFace(face, FaceKind::Box, text_colour);
}

void DrawEdit(ScreenObject& object) {
  const char separator = DecimalSeparator();
  // The commas are replaced in the object's own format buffer, so the change stays in the table.
  // Nothing happens when the separator is already ','.
  if (separator != ',') std::replace(std::begin(object.format), std::end(object.format), ',', separator);
  Face face = FaceOf(object);
  face.pressed_colour = kBlue;
  face.normal_colour = kWhite;
  SplitLinesInObject(object, face.line1, face.line2);
  // A format starting with '*' hides the value: one star per character, at most 20. Example:
  // "1234" shows as "****".
  if (object.format[0] == '*') face.line1 = std::string(std::min<std::size_t>(face.line1.size(), 20), '*');
  DrawFace(face, FaceKind::Field);
}

void DrawCheck(ScreenObject& object) {
  // The text is set from the flag on every draw. The face is always 17 x 20 design units, whatever
  // the object's w and h.
  CopyText(object.text, kMaxText, object.flag != 0 ? std::string(1, kCheckMark) : std::string(" "));
  Face face = FaceOf(object);
  face.w = Scaled(17);
  face.h = Scaled(20);
  face.pressed_colour = kBlue;
  face.normal_colour = kWhite;
  face.line1 = TextOf(object);
  DrawFace(face, FaceKind::Check);
}

void DrawTitle(const ScreenObject& object, int colour) {
  const double s = scale_factor;
  gfx::SetFillColor(colour);
  // The bar fills the object's rectangle, and the white text is centred in it using integer halves
  // of the text's size.
  gfx::Bar(Scaled(object.x), Scaled(object.y), Trunc(object.x * s + object.w * s),
           Trunc(object.y * s + object.h * s));
  BitmapText(1);
  const std::string text(TextOf(object));
  const int tw = gfx::TextWidth(text);
  const int th = gfx::TextHeight(text);
  TextAt(Trunc(object.x * s + object.w * s / 2 - tw / 2), Trunc(object.y * s + object.h * s / 2 - th / 2),
         text, kWhite);
}

void DrawLabel(const ScreenObject& object, int fill_colour, int text_colour) {
  const double s = scale_factor;
  BitmapText(1);
  const std::string text(TextOf(object));
  const int tw = gfx::TextWidth(text);
  const int th = gfx::TextHeight(text);
  // The bar is as wide as the larger of the scaled width and the text, so a long text never runs
  // past its background. Its height is the text's height, not the object's.
  const double bw = object.w * s > tw ? std::trunc(object.w * s) : tw;
  gfx::SetFillColor(fill_colour);
  gfx::Bar(Scaled(object.x), Scaled(object.y), Trunc(object.x * s + bw), Trunc(object.y * s + th));
  TextAt(Scaled(object.x), Scaled(object.y), text, text_colour);
}

void DrawSolidBar(const ScreenObject& object, int colour) {
  const double s = scale_factor;
  const int left = Scaled(object.x);
  const int top = Scaled(object.y);
  const int right = Trunc(object.x * s + object.w * s);
  const int bottom = Trunc(object.y * s + object.h * s);
  gfx::SetFillColor(colour);
  // A bar-graph element with a negative height grows upward from its y.
  gfx::Bar(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
}

// Stroked text with a black shadow up and to the right and a two-pixel-wide
// body, as the large values have always looked.
void ShadowText(int x, int y, const std::string& text, int colour) {
  TextAt(x + 2, y - 1, text, kBlack);
  gfx::SetColor(colour);
  gfx::OutTextXY(x, y, text);
  gfx::OutTextXY(x + 1, y, text);
  gfx::OutTextXY(x, y + 1, text);
  gfx::OutTextXY(x + 1, y + 1, text);
}

void DrawLargeValue(const ScreenObject& object, int colour) {
  const double s = scale_factor;
  const std::string text(TextOf(object));
  // The size is measured before the switch to the stroked font. The grey bar behind the value
  // starts 9 pixels below its y and spans 0.8 of that width and 1.25 of that height plus 1.
  // Example: 100 x 20 gives a bar 80 x 26.
  gfx::SetUserCharSize(1, 1, 1, 1);
  BitmapText(gfx::kStrokedFontNumber);
  const int tw = gfx::TextWidth(text);
  const int th = gfx::TextHeight(text);
  const int bw = Trunc(0.8 * tw + 0.5);
  const int bh = Trunc(1.25 * th + 0.5) + 1;
  gfx::SetFillColor(kLightGrey);
  gfx::Bar(Scaled(object.x), Trunc(object.y * s + 9), Trunc(object.x * s + bw), Trunc(object.y * s + 9 + bh));

  gfx::SetTextStyle(gfx::FontKind::Stroked, 1);
  gfx::SetUserCharSize(1, 1, 1, 1);
  const int y = Scaled(object.y);
  int x0 = Scaled(object.x);
  std::size_t start = 0;
  // Pieces are drawn left to right, and x0 advances by each piece's width; a text without a comma
  // is drawn by the single call after the loop.
  for (std::size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    const std::string piece = text.substr(start, comma - start);
    ShadowText(x0, y, piece, colour);
    x0 += gfx::TextWidth(piece);
    ShadowText(x0, y, ",", colour);
    x0 += gfx::TextWidth(".");  // the comma takes the room of a full stop
    start = comma + 1;
  }
  ShadowText(x0, y, text.substr(start), colour);
}

void DrawEngraved(const ScreenObject& object) {
  BitmapText(2);
  const std::string text(TextOf(object));
  // Size 2 bitmap text in black, then white one scaled pixel lower, drawn over it.
  TextAt(Scaled(object.x), Scaled(object.y), text, kBlack);
  TextAt(Scaled(object.x), Trunc(object.y * scale_factor + 1), text, kWhite);
}

void DrawObject(ScreenTable& table, ScreenObject& object) {
  switch (object.type) {
    case OBJ_BUTTON:
    case OBJ_BUTTON_GREY:
    case OBJ_PANEL:
      DrawButtonLike(table, object, kLightGrey);
      break;
    case OBJ_BUTTON_PURPLE:
    case OBJ_PANEL_PURPLE:
      DrawButtonLike(table, object, kPurple);
      break;
    case OBJ_BOX:
      DrawBox(object, kLightGrey, kBlack);
      break;
    case OBJ_BOX_RED_TEXT:
      DrawBox(object, kLightGrey, kRed);
      break;
    case OBJ_BOX_RED:
      DrawBox(object, kRed, kBlack);
      break;
    case OBJ_SIGN:
      // A sign field shows "0 +" when its flag is 0 and "- +" otherwise, then is drawn as an edit
      // field.
      CopyText(object.text, kMaxText, object.flag == 0 ? "0 +" : "- +");
      DrawEdit(object);
      break;
    case OBJ_EDIT:
      DrawEdit(object);
      break;
    case OBJ_CHECK:
      DrawCheck(object);
      break;
    case OBJ_TITLE:
      DrawTitle(object, kBlue);
      break;
    case OBJ_TITLE_RED:
      DrawTitle(object, kRed);
      break;
    case OBJ_LABEL:
      DrawLabel(object, kLightGrey, kBlack);
      break;
    case OBJ_LABEL_PURPLE:
      DrawLabel(object, kPurple, kBlack);
      break;
    case OBJ_LABEL_BLUE:
      DrawLabel(object, kLightGrey, kBlue);
      break;
    case OBJ_LINE:
      gfx::SetColor(kBlue);
      SolidLines(1);
      // A line uses w and h as the coordinates of its end point, not as sizes.
      gfx::Line(Scaled(object.x), Scaled(object.y), Scaled(object.w), Scaled(object.h));
      break;
    case OBJ_BAR_GREEN:
      DrawSolidBar(object, kGreen);
      break;
    case OBJ_BAR_YELLOW:
      DrawSolidBar(object, kYellow);
      break;
    case OBJ_BIG_WHITE:
      DrawLargeValue(object, kWhite);
      break;
    case OBJ_BIG_RED:
      DrawLargeValue(object, kRed);
      break;
    case OBJ_BIG_YELLOW:
      DrawLargeValue(object, kYellow);
      break;
    case OBJ_BIG_GREEN:
      DrawLargeValue(object, kGreen);
      break;
    case OBJ_ENGRAVED:
      DrawEngraved(object);
      break;
    default:
      break;  // hidden, spare lines and unknown types are not drawn
  }
}

}  // namespace

double ScaleFactor() { return scale_factor; }
int RightLimit() { return right_limit; }

void SetScreenGeometry(bool large_screen) {
  // Only these two geometries exist; the same flag sets both the scale and the right limit.
  scale_factor = large_screen ? 1.25 : 1.0;
  right_limit = large_screen ? 790 : 630;
}

// Example: 100 at scale 1.25 gives 125, and 13 gives 16 (16.25 truncated).
int Scaled(double value) { return Trunc(value * scale_factor); }

void SetConsolePalette() {
  static constexpr int kPalette[19][3] = {
      {128, 128, 128}, {85, 85, 170},  {42, 170, 0},   {26, 170, 170}, {255, 26, 26},
      {128, 17, 128},  {255, 255, 17}, {255, 255, 255}, {0, 0, 0},     {26, 26, 102},
      {26, 102, 0},    {17, 128, 128}, {153, 26, 26},  {68, 17, 68},   {128, 128, 34},
      {153, 153, 153}, {63, 95, 64},   {85, 85, 187},  {95, 114, 114},
  };
  // Entries are loaded in index order, so the k constants above pick them by position; index 0
  // becomes the background colour.
  for (int i = 0; i < 19; ++i) gfx::SetRgbPalette(i, kPalette[i][0], kPalette[i][1], kPalette[i][2]);
  gfx::SetBkColor(0);
}

void DrawTable(ScreenTable& table) {
  // The table is made current before any object is drawn.
  SetCurrentTable(&table);
  for (ScreenObject& object : table) {
    // Only a flag of exactly 1 is drawn and then cleared to 0; other values are left untouched.
    if (object.redraw != 1) continue;
    DrawObject(table, object);
    object.redraw = 0;
  }
}

void RedrawTable(ScreenTable& table) {
  for (ScreenObject& object : table) object.redraw = 1;
  DrawTable(table);
}

void DrawScreenBackground() {
  // Same bevel as DrawBevel, with fixed black and white, over the whole screen. The logo follows
  // in blue, and the hook runs last, so whatever it draws lands on top.
  const int maxx = gfx::GetMaxX();
  const int maxy = gfx::GetMaxY();
  gfx::SetFillColor(kLightGrey);
  gfx::Bar(3, 3, maxx - 4, maxy - 4);
  gfx::SetColor(kBlack);
  SolidLines(3);
  gfx::Rectangle(1, 1, maxx - 2, maxy - 2);
  gfx::SetColor(kWhite);
  SolidLines(1);
  gfx::Line(1, 1, maxx - 2, 1);
  gfx::Line(2, 2, maxx - 3, 2);
  gfx::Line(maxx - 3, 2, maxx - 3, maxy - 3);
  gfx::Line(maxx - 2, 1, maxx - 2, maxy - 2);
  gfx::SetColor(kBlack);
  gfx::Rectangle(0, 0, maxx - 1, maxy - 1);
  gfx::SetColor(kBlue);
  // The arguments are size, x, y: size 20 at (12, 10) in design units.
  DrawLogo(Scaled(20), Scaled(12), Scaled(10));
  RunBackgroundHook();
}

void DrawLogo(int size, int x, int y) {
  // The thickness is size / 6 clamped to 1..3, so size 20 gives 3. Three rectangles share the
  // bottom-right corner. Example: a 20 gives f 36; the inner ones start at (x+6, y+13) and (x+13,
  // y+23).
  SolidLines(std::clamp(size / 6, 1, 3));
  const int a = size;
  const int f = Trunc(a * 1.8);
  gfx::Rectangle(x, y, x + a, y + f);
  gfx::Rectangle(x + a / 3, y + f / 3 + f / 20, x + a, y + f);
  gfx::Rectangle(x + 2 * a / 3, y + 2 * f / 3 - f / 20, x + a, y + f);
}

void DrawFocusFrame(ScreenObject object) {
  const double s = scale_factor;
  gfx::SetLineStyle(gfx::LineStyle::Dashed, 1);
  gfx::SetColor(kBlack);
  gfx::Rectangle(Trunc(object.x * s + 4), Trunc(object.y * s + 4), Trunc(object.x * s + object.w * s - 4),
                 Trunc(object.y * s + object.h * s - 4));
  // Back to solid lines so that later drawing is not dashed.
  SolidLines(1);
}

}  // namespace ui
