// Where the on-screen keyboards' buttons lie, for tests that type with a
// finger: the points of the 640 x 480 screen, and the key-script steps that
// tap them.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct TapPoint {
  int x = 0;
  int y = 0;
  std::string Step() const { return "tap " + std::to_string(x) + " " + std::to_string(y); }
};

// The taps as key-script lines.
inline std::string TapSteps(const std::vector<TapPoint>& points) {
  std::string steps;
  for (const TapPoint& point : points) steps += (steps.empty() ? "" : "\n") + point.Step();
  return steps;
}

// The letter keyboard that a finger on a text field opens, its first
// button's top left corner at (left, top): buttons 44 apart in ten columns
// and 28 apart in six rows; Esc and the space bar in the fifth row, the
// code page's accented capitals (bytes of code page 437), the sharp s and
// the hyphen in the sixth.
struct LetterKeys {
  int left;
  int top;
  TapPoint At(int column, int row) const { return {left + 20 + 44 * column, top + 12 + 28 * row}; }
  std::vector<TapPoint> Points(const std::string& text) const {
    const std::string rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", "", "\x8E\x99\x9A\x90\x80\xA5\x8F\x92\xE1-"};
    std::vector<TapPoint> points;
    for (const char c : text) {
      if (c == ' ') {
        points.push_back({left + 88 + 130, top + 12 + 28 * 4});
        continue;
      }
      for (int row = 0; row < 6; ++row)
        if (const std::size_t column = rows[row].find(c); !rows[row].empty() && column != std::string::npos)
          points.push_back(At(static_cast<int>(column), row));
    }
    return points;
  }
  std::string Tap(int column, int row) const { return At(column, row).Step(); }
  // The steps that type `text` (capitals, digits, spaces and the sixth row).
  std::string Typing(const std::string& text) const { return TapSteps(Points(text)); }
  std::string Enter() const { return Tap(9, 3); }
  std::string Esc() const { return TapPoint{left + 42, top + 12 + 28 * 4}.Step(); }
};

// The number keypad a finger on a number field (or the access code) opens:
// buttons 44 apart in four columns and 28 apart in four rows, the panel at
// (left, top) of the screen.
//   7 8 9 <-
//   4 5 6 <
//   1 2 3 >
//   0 , Esc Enter
// and "C", which empties the field, right of "<-".
struct NumberKeys {
  int left;
  int top;
  TapPoint At(int column, int row) const { return {left + 26 + 44 * column, top + 18 + 28 * row}; }
  std::vector<TapPoint> Points(const std::string& digits) const {
    const std::string rows[] = {"789", "456", "123", "0"};
    std::vector<TapPoint> points;
    for (const char c : digits)
      for (int row = 0; row < 4; ++row)
        if (const std::size_t column = rows[row].find(c); column != std::string::npos)
          points.push_back(At(static_cast<int>(column), row));
    return points;
  }
  std::string Tap(int column, int row) const { return At(column, row).Step(); }
  // The steps that type `digits`.
  std::string Typing(const std::string& digits) const { return TapSteps(Points(digits)); }
  std::string Esc() const { return Tap(2, 3); }
  std::string Enter() const { return Tap(3, 3); }
  std::string Separator() const { return Tap(1, 3); }
  std::string Clear() const { return Tap(4, 0); }
};

// Where the keyboards open over the screens a finger types on (the 640 x
// 480 screen): beside or above the field, clear of its hint and of the
// form's buttons.
inline const NumberKeys kCountsKeys{390, 42};         // the counts pop-up (F4), both counts
inline const NumberKeys kAccessCodeKeys{382, 166};    // the access code's prompt
inline const NumberKeys kBuildYearKeys{389, 76};      // "Config (1)", "Bouwjaar" and the fields under it
inline const NumberKeys kProgramWeightKeys{408, 262}; // "Wijzig", a program's weight
inline const LetterKeys kPasswordKeys{194, 48};       // the service password's prompt
inline const LetterKeys kProgramNameKeys{194, 222};   // "Wijzig", a program's name

}  // namespace e2e
