/*
 * Keeps the state all screen tables share (the current table, the decimal separator and the weight
 * format) and gives id-based access to the records of a table. Lookups scan up to the end marker
 * with FindIndex. Setters write the record and set its redraw mark, while an unknown id either
 * does nothing or reads the shared spare record. Getters parse text with ParseInteger or
 * ParseDecimal, which follow the decimal separator. Validators take an index into CurrentTable,
 * and ValidateObject shows RefusedInputText in a message box when a check answers 0.
 */
#include "ui/screen_object.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formats/weights.h"
#include "platform/error_stop.h"
#include "ui/message_box.h"
#include "ui/message_texts.h"

namespace ui {
namespace {

// Null until SetCurrentTable is called; while it is null every range validator answers 0.
ScreenTable* current_table = nullptr;
char decimal_separator = ',';

// The weight format in its structured form (formats/weights writes with
// it). The text form is kept for what the screens show of it; formatting
// never feeds a text built from outside data (the separator comes from a
// language file) to printf.
struct WeightFormatState {
  formats::WeightStyle style;
  std::string text = "%d,%03d kg";
};
// Until the first BuildWeightFormat the text keeps its initial value and the style its defaults.
WeightFormatState weight_format;
bool weights_in_grams = true;

// Asking for OBJ_EDIT also stops at sign toggles and check boxes, so moving between edit fields
// visits them as well.
bool MatchesType(const ScreenObject& object, int16_t wanted_type) {
  if (object.type == wanted_type) return true;
  return wanted_type == OBJ_EDIT && (object.type == OBJ_SIGN || object.type == OBJ_CHECK);
}

std::string_view TrimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Keeps the low 16 bits and reads them as signed: 70000 (0x11170) becomes 4464, and 40000 becomes
// -25536.
int16_t ToInt16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

// found tells the caller whether the reference is a real record; otherwise it is the spare record,
// and every caller here returns before writing to it.
ScreenObject& ObjectOrNull(ScreenTable& table, int16_t id, bool& found) {
  int16_t index = FindIndex(table, id);
  found = index >= 0;
  return found ? table[index] : SpareObject();
}

}  // namespace

ScreenObject::ScreenObject(int16_t id_, int16_t type_, int16_t x_, int16_t y_, int16_t w_, int16_t h_,
                           int16_t key_, std::string_view text_)
    : id(id_), type(type_), x(x_), y(y_), w(w_), h(h_), key(key_) {
  CopyText(text, kMaxText, text_);
}

ScreenObject& ScreenObject::Format(std::string_view mask) {
  CopyText(format, kMaxFormat, mask);
  return *this;
}

ScreenObject& ScreenObject::Check(Validator check, float low, float high) {
  validator = check;
  min = low;
  max = high;
  return *this;
}

ScreenObject& ScreenObject::Flag(int16_t value) {
  flag = value;
  return *this;
}

std::string_view TextOf(const ScreenObject& object) { return std::string_view(object.text); }

void CopyText(char* buffer, std::size_t capacity, std::string_view text) {
  // The buffer must hold capacity + 1 bytes: with capacity 80, a 100-character text keeps 80
  // characters and the terminator goes at index 80.
  std::size_t length = std::min(capacity, text.size());
  // A text stops at its first NUL, as a C string would.
  std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) length = std::min(length, nul);
  if (length > 0) std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

ScreenTable::ScreenTable(std::initializer_list<ScreenObject> rows) : records_(rows) {
  // Every table ends in this id -1 record, where size and FindIndex stop, so end() excludes it.
  ScreenObject end_marker;
  end_marker.id = kEndOfTable;
  end_marker.redraw = 0;
  records_.push_back(end_marker);
}

ScreenTable::ScreenTable(std::vector<ScreenObject> rows) : records_(std::move(rows)) {
  ScreenObject end_marker;
  end_marker.id = kEndOfTable;
  end_marker.redraw = 0;
  records_.push_back(end_marker);
}

int16_t ScreenTable::size() const {
  int16_t count = 0;
  while (records_[static_cast<std::size_t>(count)].id != kEndOfTable) ++count;
  return count;
}

ScreenTable* CurrentTable() { return current_table; }
void SetCurrentTable(ScreenTable* table) { current_table = table; }

ScreenObject& SpareObject() {
  // One record shared by all tables, built once with redraw 0.
  static ScreenObject spare = [] {
    ScreenObject zero;
    zero.redraw = 0;
    return zero;
  }();
  return spare;
}

char DecimalSeparator() { return decimal_separator; }
void SetDecimalSeparator(char separator) { decimal_separator = separator; }

const std::string& WeightFormat() { return weight_format.text; }

void BuildWeightFormat(bool pounds) {
  // Reads decimal_separator and weights_in_grams as they are now, so SetDecimalSeparator and
  // SetWeightsInGrams must come first: grams with ',' in kilograms gives "%ld,%03ld kg ", and the
  // tenths form pads the whole part to four places.
  weight_format.style.unit = pounds ? "lb" : "kg";
  weight_format.style.separator = decimal_separator;
  weight_format.style.kind = weights_in_grams ? formats::WeightStyle::Kind::Grams : formats::WeightStyle::Kind::Tenths;
  const std::string numbers =
      weights_in_grams ? std::string("%ld") + decimal_separator + "%03ld"
                         : std::string("%4ld") + decimal_separator + "%01ld";
  weight_format.text = numbers + " " + weight_format.style.unit + " ";
}

void SetWeightsInGrams(bool grams) { weights_in_grams = grams; }
bool WeightsInGrams() { return weights_in_grams; }

std::string FormatWeight(long whole, long fraction) { return formats::FormatWeight(whole, fraction, weight_format.style); }

const formats::WeightStyle& CurrentWeightStyle() { return weight_format.style; }

int16_t FindIndex(ScreenTable& table, int16_t id) {
  // A linear scan; with duplicate ids the first record wins.
  for (int16_t i = 0; table[i].id != kEndOfTable; ++i) {
    if (table[i].id == id) return i;
  }
  return -1;
}

ScreenObject& FindObject(ScreenTable& table, int16_t id) {
  int16_t index = FindIndex(table, id);
  return index >= 0 ? table[index] : SpareObject();
}

int16_t NextObject(ScreenTable& table, int16_t current, int16_t wanted_type) {
  // With no current object, the answer is the first match or -1. Otherwise the search runs from
  // after current to the end, then wraps from the start: with count 5, current 3 and the only
  // match at 1, the answer is 1. With no other match, current comes back unchanged even if it does
  // not match itself.
  const int16_t count = table.size();
  if (current < 0) {
    for (int16_t i = 0; i < count; ++i)
      if (MatchesType(table[i], wanted_type)) return i;
    return -1;
  }
  for (int16_t i = current + 1; i < count; ++i)
    if (MatchesType(table[i], wanted_type)) return i;
  for (int16_t i = 0; i < current && i < count; ++i)
    if (MatchesType(table[i], wanted_type)) return i;
  return current;
}

int16_t PrevObject(ScreenTable& table, int16_t current, int16_t wanted_type) {
  // Mirrors NextObject: it searches downward from just before current, then wraps down from the
  // last record to just after current.
  const int16_t count = table.size();
  if (current < 0) return NextObject(table, current, wanted_type);
  for (int16_t i = std::min<int16_t>(current, count) - 1; i >= 0; --i)
    if (MatchesType(table[i], wanted_type)) return i;
  for (int16_t i = count - 1; i > current; --i)
    if (MatchesType(table[i], wanted_type)) return i;
  return current;
}

void SetObjectText(ScreenTable& table, int16_t id, std::string_view text) {
  bool found = false;
  ScreenObject& object = ObjectOrNull(table, id, found);
  if (!found) return;
  // The text is cut to kMaxText and to its first NUL before the comparison, so an unchanged text
  // leaves the redraw mark alone.
  std::string new_text(text.substr(0, std::min(text.size(), kMaxText)));
  if (auto nul = new_text.find('\0'); nul != std::string::npos) new_text.resize(nul);
  if (new_text == TextOf(object)) return;
  object.redraw = 1;
  if (object.type != OBJ_EDIT) {
    // A shorter text keeps the on-screen length of the one it replaces, so
    // drawing it covers the old characters.
    const auto old_length = static_cast<int>(TrimTrailingSpaces(TextOf(object)).size());
    // Only for objects that are not edit fields: replacing "Running" (7 characters, trailing
    // blanks ignored) with "Off" appends 4 blanks. At most 20 blanks are added, and CopyText still
    // cuts the total at kMaxText.
    const int shortfall = old_length - static_cast<int>(new_text.size());
    if (shortfall > 0) new_text.append(static_cast<std::size_t>(std::min(shortfall, 20)), ' ');
  }
  CopyText(object.text, kMaxText, new_text);
}

int16_t GetObjectText(ScreenTable& table, int16_t id, std::string& out) {
  int16_t index = FindIndex(table, id);
  // An unknown id answers 0 and leaves out untouched.
  if (index < 0) return 0;
  out = std::string(TextOf(table[index]));
  return 1;
}

void SetObjectInt(ScreenTable& table, int16_t id, int16_t value) {
  SetObjectText(table, id, std::to_string(value));
}

void SetObjectLong(ScreenTable& table, int16_t id, int32_t value) {
  SetObjectText(table, id, std::to_string(value));
}

std::string FormatObjectFloat(float value, int16_t decimals) {
  return formats::FormatDecimal(value, decimals, decimal_separator);
}

void SetObjectFloat(ScreenTable& table, int16_t id, float value, int16_t decimals) {
  SetObjectText(table, id, FormatObjectFloat(value, decimals));
}

ParsedNumber ParseInteger(std::string_view text) {
  // Leading blanks are skipped and digits are read up to the first non-digit, with the rest
  // ignored: "  -12ab" gives status 1 and -12, "  " gives -1, and "-x" gives 0.
  std::size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos == text.size()) return {-1, 0};
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return {0, 0};
  int64_t value = 0;
  for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    // Saturate far beyond any 32-bit value; a field never holds that many digits.
    value = std::min<int64_t>(value * 10 + (text[pos] - '0'), int64_t{1} << 40);
  }
  return {1, negative ? -value : value};
}

float ParseDecimal(std::string_view text) {
  std::string copy(text);
  // Only the first separator becomes '.', so with ',' the text "12,5" reads as 12.5; strtod then
  // stops at the first character it cannot use.
  if (auto at = copy.find(decimal_separator); at != std::string::npos) copy[at] = '.';
  // strtod with the "C" numeric conventions the console never changes; a text
  // without digits gives 0.
  return static_cast<float>(std::strtod(copy.c_str(), nullptr));
}

int16_t GetObjectInt(ScreenTable& table, int16_t id, int16_t& out) {
  // An unknown id parses the spare record's text. The value wraps to 16 bits through ToInt16,
  // whereas GetObjectLong clamps.
  const ParsedNumber parsed = ParseInteger(TextOf(FindObject(table, id)));
  if (parsed.status == 1) out = ToInt16(parsed.value);
  return parsed.status;
}

int16_t GetObjectUInt(ScreenTable& table, int16_t id, uint16_t& out) {
  const ParsedNumber parsed = ParseInteger(TextOf(FindObject(table, id)));
  if (parsed.status == 1) out = static_cast<uint16_t>(parsed.value & 0xFFFF);
  return parsed.status;
}

int16_t GetObjectLong(ScreenTable& table, int16_t id, int32_t& out) {
  const ParsedNumber parsed = ParseInteger(TextOf(FindObject(table, id)));
  if (parsed.status == 1) {
    out = static_cast<int32_t>(std::clamp<int64_t>(parsed.value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
  }
  return parsed.status;
}

void GetObjectFloat(ScreenTable& table, int16_t id, float& out) {
  int16_t index = FindIndex(table, id);
  // An unknown id gives 0.0, which cannot be told apart from a typed 0.
  out = index < 0 ? 0.0f : ParseDecimal(TextOf(table[index]));
}

void SetObjectFlag(ScreenTable& table, int16_t id, int16_t value) {
  bool found = false;
  ScreenObject& object = ObjectOrNull(table, id, found);
  if (!found) return;
  object.flag = value;
  object.redraw = 1;
}

int16_t GetObjectFlag(ScreenTable& table, int16_t id) {
  int16_t index = FindIndex(table, id);
  // Unlike the other getters, an unknown id goes to ErrorStop instead of answering a default.
  if (index < 0) platform::ErrorStop("GetObjectFlag: Object not found");
  return table[index].flag;
}

void SetObjectFormat(ScreenTable& table, int16_t id, std::string_view format, float min, float max) {
  bool found = false;
  ScreenObject& object = ObjectOrNull(table, id, found);
  if (!found) return;
  // A mask longer than the field holds is refused whole rather than cut: a
  // cut mask would accept a different number than the screen means.
  if (format.size() <= kMaxFormat) CopyText(object.format, kMaxFormat, format);
  // The limits change even when the mask was refused.
  object.min = min;
  object.max = max;
}

void InvalidateObject(ScreenTable& table, int16_t id) {
  bool found = false;
  ScreenObject& object = ObjectOrNull(table, id, found);
  if (found) object.redraw = 1;
}

int16_t ValidateObject(ScreenTable& table, int16_t index) {
  // An index outside the table, or a field without a check, counts as valid.
  if (index < 0 || index >= table.size()) return 1;
  Validator validator = table[index].validator;
  if (validator == nullptr) return 1;
  // The check reads its record from CurrentTable by this index, not from the table passed in.
  const int16_t result = validator(index);
  if (result == 0) {
    ShowMessageBox(table, MessageText(MSG_ERROR_TITLE), RefusedInputText(table[index]), 1);
    return 0;
  }
  return result;
}

namespace {

// The places the mask has after its decimal separator (a mask carries the
// separator of the language it was set in, so either counts).
int MaskDecimals(const ScreenObject& field) {
  const std::string_view mask(field.format);
  // Counts the '#' characters from the last separator to the end: "###,##" gives 2, and a mask
  // without ',' or '.' gives 0.
  const std::size_t separator = mask.find_last_of(",.");
  if (separator == std::string_view::npos) return 0;
  return static_cast<int>(std::count(mask.begin() + static_cast<std::ptrdiff_t>(separator), mask.end(), '#'));
}

// A limit in units of the field's last place: the lowest (rounded up) or
// highest (rounded down) value the field can show that the check takes. A
// number the field can show that reads back as the limit's own float (132.277
// for 132.277f, a little less than 132.277) is the limit itself, which the
// check takes.
long LimitInPlaces(float limit, int decimals, bool lowest) {
  const double places = std::pow(10.0, decimals);
  const double scaled = static_cast<double>(limit) * places;
  const double nearest = std::round(scaled);
  // With a limit of 99.95f and one decimal, scaled is about 999.49997 and rounds to 999. Because
  // 99.9f differs from the limit, the lowest form takes ceil 1000 and the highest takes floor 999.
  if (static_cast<float>(nearest / places) == limit) return static_cast<long>(nearest);
  return static_cast<long>(lowest ? std::ceil(scaled) : std::floor(scaled));
}

std::string DecimalLimitText(float limit, int decimals, bool lowest) {
  const long places = LimitInPlaces(limit, decimals, lowest);
  if (decimals == 0) return std::to_string(places);
  return FormatObjectFloat(static_cast<float>(places / std::pow(10.0, decimals)), static_cast<int16_t>(decimals));
}

}  // namespace

std::string RefusedInputText(const ScreenObject& field) {
  if (field.validator == ValidateIntRange || field.validator == ValidateWholeRange) {
    // The check compares whole numbers with the limits cut to whole numbers.
    return InvalidInputText(std::to_string(static_cast<int>(std::trunc(field.min))),
                            std::to_string(static_cast<int>(std::trunc(field.max))));
  }
  if (field.validator == ValidateFloatRange) {
    // The console writes at most three decimals.
    const int decimals = std::min(MaskDecimals(field), 3);
    return InvalidInputText(DecimalLimitText(field.min, decimals, true), DecimalLimitText(field.max, decimals, false));
  }
  return MessageText(MSG_INVALID_INPUT);
}

int16_t ValidateIntRange(int16_t index) {
  ScreenTable* table = CurrentTable();
  if (table == nullptr || index < 0 || index >= table->size()) return 0;
  const ScreenObject& object = (*table)[index];
  // An empty text reads as 0, as atoi read it.
  const ParsedNumber parsed = ParseInteger(TextOf(object));
  // Blank and non-numeric texts both read as 0, so they pass whenever 0 lies in the range. 70000
  // wraps to 4464 before the comparison, and the limits are truncated, so a min of 1.9 admits 1.
  const int value = parsed.status == 1 ? ToInt16(parsed.value) : 0;
  return static_cast<int16_t>(static_cast<int>(std::trunc(object.min)) <= value &&
                              value <= static_cast<int>(std::trunc(object.max)));
}

int16_t ValidateWholeRange(int16_t index) {
  ScreenTable* table = CurrentTable();
  if (table == nullptr || index < 0 || index >= table->size()) return 0;
  const ScreenObject& object = (*table)[index];
  const ParsedNumber parsed = ParseInteger(TextOf(object));
  // The full parsed value is compared and the status must be 1, so an empty field fails.
  return static_cast<int16_t>(parsed.status == 1 && static_cast<int64_t>(std::trunc(object.min)) <= parsed.value &&
                              parsed.value <= static_cast<int64_t>(std::trunc(object.max)));
}

int16_t ValidateFloatRange(int16_t index) {
  ScreenTable* table = CurrentTable();
  if (table == nullptr || index < 0 || index >= table->size()) return 0;
  const ScreenObject& object = (*table)[index];
  float value = 0.0f;
  // Read by id through GetObjectFloat; the float limits are compared as they are, without
  // truncation.
  GetObjectFloat(*table, object.id, value);
  return static_cast<int16_t>(object.min <= value && value <= object.max);
}

}  // namespace ui
