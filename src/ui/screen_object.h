// Screen objects and screen tables: every screen, pop-up and message box of
// the console is a table of fixed-size records. Screen code never draws
// directly; it changes texts, flags and highlights by id, marks objects for
// redraw and calls DrawTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/weights.h"

namespace ui {

// Object types. Code may change an object's type at run time, for example to
// OBJ_HIDDEN to hide it; any code not listed here is not drawn.
constexpr int16_t OBJ_BUTTON = 0;
constexpr int16_t OBJ_LABEL = 1;
constexpr int16_t OBJ_EDIT = 2;
constexpr int16_t OBJ_LINE = 3;
constexpr int16_t OBJ_BIG_WHITE = 4;
constexpr int16_t OBJ_BOX = 5;
constexpr int16_t OBJ_ENGRAVED = 6;
constexpr int16_t OBJ_TITLE = 8;
constexpr int16_t OBJ_LABEL_PURPLE = 9;
constexpr int16_t OBJ_BUTTON_PURPLE = 10;
constexpr int16_t OBJ_BIG_RED = 11;
constexpr int16_t OBJ_TITLE_RED = 12;
constexpr int16_t OBJ_BOX_RED_TEXT = 13;
constexpr int16_t OBJ_BIG_YELLOW = 14;
constexpr int16_t OBJ_LABEL_BLUE = 15;
constexpr int16_t OBJ_BAR_GREEN = 16;
constexpr int16_t OBJ_BOX_RED = 17;
constexpr int16_t OBJ_BAR_YELLOW = 18;
constexpr int16_t OBJ_SIGN = 19;
constexpr int16_t OBJ_BIG_GREEN = 20;
constexpr int16_t OBJ_CHECK = 21;
constexpr int16_t OBJ_HIDDEN = 22;
constexpr int16_t OBJ_PANEL = 23;
constexpr int16_t OBJ_PANEL_PURPLE = 24;
constexpr int16_t OBJ_SPARE_LINE = 25;
// A button that cannot be chosen now: its text engraved in grey. The cursor
// passes it over, as it looks for OBJ_BUTTON.
constexpr int16_t OBJ_BUTTON_GREY = 26;
// A place of the screen that a finger (or the mouse) may tap for the key it
// carries, over a text that tells the key; never drawn.
constexpr int16_t OBJ_TOUCH_AREA = 27;

constexpr int16_t kEndOfTable = -1;
constexpr std::size_t kMaxText = 80;    // characters of an object's text
constexpr std::size_t kMaxFormat = 39;  // characters of an edit field's mask

// A field check: takes the object's index in the CurrentTable and answers
// 0 (invalid) or non-zero. On the main screen the same slot holds a key
// handler that is called with the KeyCode.
using Validator = int16_t (*)(int16_t);

struct ScreenObject {
  int16_t id = 0;
  int16_t type = OBJ_BUTTON;
  int16_t x = 0;  // design units of a 640 x 480 screen
  int16_t y = 0;
  int16_t w = 0;  // for OBJ_LINE: the end point's x
  int16_t h = 0;  // for OBJ_LINE: the end point's y
  int16_t key = 0;
  char text[kMaxText + 1] = {};
  Validator validator = nullptr;
  int16_t redraw = 1;
  int16_t highlight = 0;  // 2 = pressed look
  char format[kMaxFormat + 1] = {};
  float min = 0.0f;
  float max = 0.0f;
  int16_t flag = 0;

  // Row builders, so that a table reads like the screen it describes.
  ScreenObject() = default;
  ScreenObject(int16_t id_, int16_t type_, int16_t x_, int16_t y_, int16_t w_ = 0, int16_t h_ = 0,
               int16_t key_ = 0, std::string_view text_ = {});
  ScreenObject& Format(std::string_view mask);
  ScreenObject& Check(Validator check, float low, float high);
  ScreenObject& Flag(int16_t value);
};

// The text of an object, as a view of its zero-terminated buffer.
std::string_view TextOf(const ScreenObject& object);
// Copies text into a fixed buffer of capacity + 1 bytes, cutting it to fit.
void CopyText(char* buffer, std::size_t capacity, std::string_view text);

// A table of objects ended by a record with id -1. Indices are positions
// (0 = first record); a table keeps its contents for the whole run.
class ScreenTable {
 public:
  ScreenTable(std::initializer_list<ScreenObject> rows);
  explicit ScreenTable(std::vector<ScreenObject> rows);

  // Number of records before the end marker.
  int16_t size() const;
  ScreenObject& operator[](int16_t index) { return records_[static_cast<std::size_t>(index)]; }
  const ScreenObject& operator[](int16_t index) const {
    return records_[static_cast<std::size_t>(index)];
  }
  ScreenObject* begin() { return records_.data(); }
  ScreenObject* end() { return records_.data() + size(); }

 private:
  std::vector<ScreenObject> records_;  // always ends with the id -1 record
};

// The table most recently passed to DrawTable; the validators read from it.
ScreenTable* CurrentTable();
void SetCurrentTable(ScreenTable* table);

// The record that belongs to no table, returned for unknown ids.
ScreenObject& SpareObject();

// The decimal separator of all number formatting and parsing (',' until a
// language replaces it).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// Format for printing a weight from whole units and a fraction, rebuilt by
// BuildWeightFormat.
const std::string& WeightFormat();
// Formats a weight with the current WeightFormat.
std::string FormatWeight(long whole, long fraction);
// The current weight format, for formats/weights.
const formats::WeightStyle& CurrentWeightStyle();
// Weights in pounds or kilograms, as the machine configuration says.
void BuildWeightFormat(bool pounds);
// Whether the running program counts weights in grams (the default) or, as
// an accumulation program, in 1/32 kg; BuildWeightFormat follows it.
void SetWeightsInGrams(bool grams);
bool WeightsInGrams();

// Index of the first record with the id, or -1.
int16_t FindIndex(ScreenTable& table, int16_t id);
ScreenObject& FindObject(ScreenTable& table, int16_t id);
int16_t NextObject(ScreenTable& table, int16_t current, int16_t wanted_type);
int16_t PrevObject(ScreenTable& table, int16_t current, int16_t wanted_type);

void SetObjectText(ScreenTable& table, int16_t id, std::string_view text);
int16_t GetObjectText(ScreenTable& table, int16_t id, std::string& out);
void SetObjectInt(ScreenTable& table, int16_t id, int16_t value);
void SetObjectLong(ScreenTable& table, int16_t id, int32_t value);
void SetObjectFloat(ScreenTable& table, int16_t id, float value, int16_t decimals);
// The parsing getters answer 1 (converted), 0 (text does not start with a
// number) or -1 (text empty or blank); out is left alone unless 1.
int16_t GetObjectInt(ScreenTable& table, int16_t id, int16_t& out);
int16_t GetObjectUInt(ScreenTable& table, int16_t id, uint16_t& out);
int16_t GetObjectLong(ScreenTable& table, int16_t id, int32_t& out);
void GetObjectFloat(ScreenTable& table, int16_t id, float& out);
void SetObjectFlag(ScreenTable& table, int16_t id, int16_t value);
int16_t GetObjectFlag(ScreenTable& table, int16_t id);
void SetObjectFormat(ScreenTable& table, int16_t id, std::string_view format, float min, float max);
void InvalidateObject(ScreenTable& table, int16_t id);

// Runs the field's check; a value it refuses is told in a box, with the
// range the field takes when its check is one of the two range checks.
int16_t ValidateObject(ScreenTable& table, int16_t index);
int16_t ValidateIntRange(int16_t index);
int16_t ValidateFloatRange(int16_t index);
// A whole number typed in full within min..max, where the 16 bits of
// ValidateIntRange do not reach (the unit's counts go to 65535); an empty
// field is refused rather than read as 0.
int16_t ValidateWholeRange(int16_t index);

// What the box says of a value the field's check refused: "Invoer niet
// geldig", and for the range checks the values allowed as the field writes
// them (whole numbers for ValidateIntRange and ValidateWholeRange; for ValidateFloatRange the
// decimals of the mask and the language's separator).
std::string RefusedInputText(const ScreenObject& field);

// Text of a float with the console's rounding (2 or 3 decimals, else one).
std::string FormatObjectFloat(float value, int16_t decimals);

// Number parsing shared by the getters and the validators.
struct ParsedNumber {
  int16_t status = -1;  // 1 converted, 0 not a number, -1 empty or blank
  int64_t value = 0;
};
ParsedNumber ParseInteger(std::string_view text);
float ParseDecimal(std::string_view text);

}  // namespace ui
