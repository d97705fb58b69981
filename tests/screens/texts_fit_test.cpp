// Texts that must show whole where the screens put them, in the console's
// own Dutch and in the English and German of the message sources: the
// "Productie" tab's row labels beside their values, a program's name beside
// its button on "Wijzig", and the main screen's purple note under the
// running program, clear of the name above it and of "Afgegeven:" below.
// Every character of the screens' font is 8 pixels wide; a label's text
// takes the rows from its y to y + 8, a coloured label's bar one row more.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "screens/main_screen.h"
#include "screens/production_screen.h"
#include "screens/program_edit_screen.h"
#include "ui/key_codes.h"
#include "ui/render.h"
#include "ui/screen_object.h"

namespace screens {
namespace {

constexpr int kCharWidth = 8;
constexpr int kTextRows = 8;
constexpr int kBarRows = 9;

// Characters, not bytes: the sources are UTF-8 and the screen draws one
// code page 437 character for each.
int Characters(const std::string& text) {
  int count = 0;
  for (const unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The texts of a message source by number.
std::map<int, std::string> MessageSource(const std::string& name) {
  std::map<int, std::string> texts;
  std::ifstream in(std::string(ZELO_SOURCE_DIR) + "/lang/" + name);
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    texts[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return texts;
}

TEST(TextsFit, ProductionRowLabelsEndBeforeTheirValues) {
  ui::ScreenTable& table = ProductionTable();
  // The labels' ids and the numbers of their messages.
  const std::vector<std::pair<int16_t, int>> labels = {{611, 321}, {612, 322}, {613, 323}, {614, 324}, {615, 325},
                                                       {616, 326}, {617, 327}, {618, 328}, {619, 329}, {623, 350}};
  constexpr int16_t kFirstValue = 630;  // the value of the first row under "A"
  const int values_x = ui::FindObject(table, kFirstValue).x;
  for (const char* source : {"nl.txt", "gb.txt", "d.txt"}) {
    SCOPED_TRACE(source);
    const std::map<int, std::string> texts = MessageSource(source);
    ASSERT_FALSE(texts.empty());
    for (const auto& [id, number] : labels) {
      const ui::ScreenObject& label = ui::FindObject(table, id);
      ASSERT_TRUE(texts.count(number)) << number;
      const std::string& text = texts.at(number);
      EXPECT_LE(label.x + kCharWidth * Characters(text), values_x) << text;
      // The built-in text is the Dutch one.
      EXPECT_LE(label.x + kCharWidth * Characters(std::string(ui::TextOf(label))), values_x) << ui::TextOf(label);
    }
  }
}

TEST(TextsFit, ProgramNamesOfSeventeenLettersShowWholeBesideTheEditTabsButtons) {
  ui::ScreenTable& table = ProgramEditTable();
  constexpr int kNameGap = 5;  // between a button and the name beside it
  const std::string longest = "Aardappelen bulk1";
  int buttons = 0;
  for (const ui::ScreenObject& object : table) {
    if (object.type != ui::OBJ_BUTTON || object.key < ui::KEY_ALT_1 || object.key > ui::KEY_ALT_1 + 9) continue;
    ++buttons;
    EXPECT_LE(object.x + object.w + kNameGap + kCharWidth * Characters(longest), ui::RightLimit()) << object.id;
    // The caption ("01  2,500 kg") inside the button.
    EXPECT_GE(object.w, kCharWidth * 12 + 4) << object.id;
  }
  EXPECT_EQ(buttons, 10);
}

TEST(TextsFit, TheNoteUnderTheRunningProgramTouchesNeitherItsNameNorAfgegeven) {
  ui::ScreenTable& table = MainScreenTable();
  const ui::ScreenObject& name = ui::FindObject(table, 130);
  const ui::ScreenObject& number = ui::FindObject(table, 133);
  const ui::ScreenObject& note = ui::FindObject(table, 135);
  const ui::ScreenObject& delivered = ui::FindObject(table, 174);  // "Afgegeven:"
  EXPECT_EQ(number.y, name.y);
  // At least two blank rows between the name's text and the bar, and
  // between the bar and the caption under it.
  EXPECT_GE(note.y - (name.y + kTextRows), 2);
  EXPECT_GE(delivered.y - (note.y + kBarRows), 2);
}

}  // namespace
}  // namespace screens
