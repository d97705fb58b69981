/*
 * Draws screen objects onto the test screen and checks chosen pixels and colour counts: button
 * bevels and text, boxes, fields, labels, large values, scaling, the background, the focus frame,
 * program buttons and the tab bar. Every test starts from a screen cleared to colour 0 after the
 * geometry, graphics, palette and screen connections are set; TearDown puts the small geometry
 * back because it is global. DrawTable draws only objects whose redraw flag is set, so a test that
 * draws twice sets the flag or calls RedrawTable. The program-button tests work in a fresh
 * temporary directory and return to the old one afterwards.
 */
#include "ui/render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/graphics.h"
#include "screens/main_screen.h"
#include "screens/ui_connections.h"
#include "formats/weighing_program.h"
#include "support/test_support.h"
#include "ui/tab_menu.h"

namespace ui {
namespace {

// Palette indices after SetConsolePalette, named by the colour each test expects there.
constexpr uint8_t kBackground = 0;
constexpr uint8_t kBlue = 1;
constexpr uint8_t kGreen = 2;
constexpr uint8_t kWhite = 7;
constexpr uint8_t kBlack = 8;
constexpr uint8_t kLightGrey = 15;

// All four edges are inclusive, so (106, 108, 200, 115) covers 95 by 8 pixels.
int CountColour(int left, int top, int right, int bottom, uint8_t colour) {
  int count = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) count += gfx::Screen().pixel(x, y) == colour;
  return count;
}

class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    UseScreen(false);
    screens::ConnectScreensToUi();
  }
  void TearDown() override { SetScreenGeometry(false); }

  // Sets the global geometry and a matching screen, 800x600 when large and 640x480 otherwise, then
  // clears to colour 0.
  void UseScreen(bool large) {
    SetScreenGeometry(large);
    gfx::InitGraphics(large ? 800 : 640, large ? 600 : 480);
    SetConsolePalette();
    gfx::SetBkColor(kBackground);
    gfx::ClearDevice();
  }
  uint8_t At(int x, int y) { return gfx::Screen().pixel(x, y); }
};

TEST_F(RenderTest, ButtonBevelSwapsWhenPressed) {
  ScreenTable table{ScreenObject(1, OBJ_BUTTON, 100, 100, 80, 20)};
  DrawTable(table);
  // Raised: white top edge inside the black outline, dark bottom, grey face.
  EXPECT_EQ(At(140, 100), kBlack);
  // The outline is the object's first row, y 100; the white edge takes the two rows inside it.
  EXPECT_EQ(At(140, 101), kWhite);
  EXPECT_EQ(At(140, 102), kWhite);
  EXPECT_EQ(At(140, 119), kBlack);
  EXPECT_EQ(At(140, 110), kLightGrey);
  // The outline stands at x + w = 180, with the white line one pixel inside it.
  EXPECT_EQ(At(179, 110), kWhite);  // right edge Q line
  EXPECT_EQ(At(180, 110), kBlack);  // outline

  // highlight 2 draws the pressed look; redraw 1 is needed or the second DrawTable would skip the
  // object.
  table[0].highlight = 2;
  table[0].redraw = 1;
  DrawTable(table);
  EXPECT_EQ(At(140, 101), kBlack);
  EXPECT_EQ(At(140, 119), kWhite);
  // A pressed button's face turns green.
  EXPECT_EQ(At(140, 110), kGreen);
}

TEST_F(RenderTest, ButtonTextOneLineBlackTwoLinesEngraved) {
  ScreenTable table{ScreenObject(1, OBJ_BUTTON, 100, 100, 122, 24, 0, "F2 Ok"),
                    ScreenObject(2, OBJ_BUTTON, 300, 100, 122, 40, 0, "Line one\nLine two")};
  DrawTable(table);
  // One line: black text centred vertically (rows 108..115), no white text.
  EXPECT_GT(CountColour(106, 108, 200, 115, kBlack), 20);
  // A one-line text gets no white copy, so its face rows hold no white at all.
  EXPECT_EQ(CountColour(106, 104, 200, 120, kWhite), 0);
  // Two lines: both black with a white copy one pixel lower.
  const int t1 = 100 + 40 / 2 - (8 + 3);
  const int t2 = t1 + 8 + 6;
  EXPECT_GT(CountColour(306, t1, 400, t1 + 8, kWhite), 20);
  EXPECT_GT(CountColour(306, t2, 400, t2 + 8, kWhite), 20);
  // Drawing leaves a button's two-line text as it was.
  EXPECT_EQ(std::string(TextOf(table[1])), "Line one\nLine two");  // buttons keep their text
}

TEST_F(RenderTest, BoxShowsTwoLinesOnceThenOnlyTheFirst) {
  ScreenTable table{ScreenObject(1, OBJ_BOX, 100, 100, 200, 40, 0, "first\nsecond")};
  DrawTable(table);
  // Same sum as for the button: 100 + 20 - 11 + 14 = 123, the second line's top row.
  const int t2 = 100 + 20 - 11 + 14;
  EXPECT_GT(CountColour(106, t2, 200, t2 + 8, kBlack), 10);
  // After its first draw a box keeps only its first line, so each later draw shows one line.
  EXPECT_EQ(std::string(TextOf(table[0])), "first");
  RedrawTable(table);
  // One line now, centred: rows 116..124; nothing below it.
  EXPECT_GT(CountColour(106, 116, 200, 124, kBlack), 10);
  // Rows from 125 to the old second line hold no black, so the redraw also clears what that line
  // left.
  EXPECT_EQ(CountColour(106, 125, 200, t2 + 8, kBlack), 0);
}

TEST_F(RenderTest, FieldsMaskTogglesAndFocus) {
  ScreenTable table{
      ScreenObject(1, OBJ_EDIT, 10, 10, 65, 20, 0, "abc").Format("*****"),
      ScreenObject(2, OBJ_EDIT, 10, 50, 65, 20, 0, "***").Format("#####"),
      ScreenObject(3, OBJ_EDIT, 10, 90, 65, 20, 0, "").Format("##"),
      ScreenObject(4, OBJ_SIGN, 10, 130, 38, 20).Flag(0),
      ScreenObject(5, OBJ_SIGN, 10, 170, 38, 20).Flag(1),
      ScreenObject(6, OBJ_CHECK, 100, 10).Flag(1),
      ScreenObject(7, OBJ_CHECK, 100, 50).Flag(0),
  };
  // Index 2, the empty "##" field, gets the focus.
  table[2].highlight = 2;
  DrawTable(table);
  // "abc" under a '*' mask shows exactly what "***" shows.
  for (int y = 10; y <= 30; ++y)
    for (int x = 10; x <= 75; ++x) ASSERT_EQ(At(x, y), At(x, y + 40)) << x << "," << y;
  // The focused field is white on blue with "_" in its first cell.
  EXPECT_EQ(At(40, 100), kBlue);
  // The white "_" cursor in the first cell of the focused field.
  EXPECT_GT(CountColour(16, 97, 23, 105, kWhite), 3);
  // A sign toggle's text is "0 +" with flag 0 and "- +" with flag 1.
  EXPECT_EQ(std::string(TextOf(table[3])), "0 +");
  EXPECT_EQ(std::string(TextOf(table[4])), "- +");
  // A set check box holds this single character as its text.
  EXPECT_EQ(TextOf(table[5]), std::string(1, static_cast<char>(251)));
  EXPECT_GT(CountColour(106, 17, 113, 24, kBlack), 3);   // the check mark
  EXPECT_EQ(CountColour(106, 57, 113, 64, kBlack), 0);   // an empty box
}

TEST_F(RenderTest, DecimalSeparatorReplacesFieldFormatCommas) {
  ScreenTable table{ScreenObject(1, OBJ_EDIT, 10, 10, 65, 20).Format("##,###")};
  DrawTable(table);
  // With ',' as separator the stored format is left as given.
  EXPECT_EQ(std::string(table[0].format), "##,###");
  SetDecimalSeparator('.');
  RedrawTable(table);
  SetDecimalSeparator(',');
  // The redraw under '.' rewrites the stored format itself, and it stays so after the separator
  // goes back to ','.
  EXPECT_EQ(std::string(table[0].format), "##.###");
}

TEST_F(RenderTest, LabelCoversTheLongerTextItReplaces) {
  ScreenTable table{ScreenObject(1, OBJ_LABEL, 100, 100, 0, 0, 0, "12345")};
  DrawTable(table);
  // SetObjectText pads "7" to the old five characters, so the redraw covers the old text: 5 cells
  // of 8 pixels give the 40 by 8 area checked below.
  SetObjectText(table, 1, "7");
  DrawTable(table);
  EXPECT_EQ(CountColour(108, 100, 140, 107, kBlack), 0);
  EXPECT_GT(CountColour(100, 100, 107, 107, kBlack), 3);
  // Every pixel of the 40 by 8 area is light grey or black, so nothing else of "12345" remains.
  EXPECT_EQ(CountColour(100, 100, 139, 107, kLightGrey) + CountColour(100, 100, 139, 107, kBlack), 40 * 8);
}

TEST_F(RenderTest, ATableDrawnTwiceDrawsNothingTheSecondTime) {
  ScreenTable& main_table = screens::MainScreenTable();
  // RedrawTable draws everything and leaves no flag set, so after the screen is cleared DrawTable
  // has nothing to draw.
  RedrawTable(main_table);
  gfx::ClearDevice();
  DrawTable(main_table);
  EXPECT_EQ(CountColour(0, 0, 639, 479, kBackground), 640 * 480);
  // Drawing a table also makes it the current one.
  EXPECT_EQ(CurrentTable(), &main_table);
}

TEST_F(RenderTest, LargeValueIsDrawnInPiecesAroundTheComma) {
  ScreenTable table{ScreenObject(1, OBJ_BIG_GREEN, 60, 65, 0, 0, 0, "12,345")};
  DrawTable(table);
  // Draw the expected last piece by hand on a second screen and compare: it
  // starts one full-stop width after the comma's position.
  std::vector<uint8_t> drawn = gfx::Screen().pixels();
  // The drawn pixels are copied first because the reference piece is drawn on the same cleared
  // screen.
  gfx::ClearDevice();
  gfx::SetTextStyle(gfx::FontKind::Stroked, 1);
  gfx::SetUserCharSize(1, 1, 1, 1);
  // The last piece starts one '.' width after the end of "12", where the comma stands.
  const int x = 60 + gfx::TextWidth("12") + gfx::TextWidth(".");
  gfx::SetColor(kGreen);
  // The reference draws "345" four times, shifted one pixel right, down and both.
  for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) gfx::OutTextXY(x + dx, 65 + dy, "345");
  int expected_green = 0;
  int matching = 0;
  for (int y = 0; y < 480; ++y) {
    for (int px = x; px < 640; ++px) {
      if (gfx::Screen().pixel(px, y) != kGreen) continue;
      ++expected_green;
      matching += drawn[static_cast<std::size_t>(y * 640 + px)] == kGreen;
    }
  }
  EXPECT_GT(expected_green, 50);
  // Every green pixel of the reference must be green in the copy; more than 50 shows the reference
  // is not empty.
  EXPECT_EQ(matching, expected_green);
}

TEST_F(RenderTest, LargeValueBackgroundCoversTheValue) {
  ScreenTable table{ScreenObject(1, OBJ_BIG_RED, 60, 135, 0, 0, 0, "88,888 kg")};
  DrawTable(table);
  // The background bar must cover every pixel of the value, shadow
  // included, so that the next value drawn there leaves nothing behind.
  const int bw = static_cast<int>(0.8 * 24 * 9 + 0.5);
  const int bh = static_cast<int>(1.25 * 24 + 0.5) + 1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (At(x, y) != kBackground) {
        // Every drawn pixel lies from 9 rows below the object's y, row 144, to 144 + 31, and from
        // x 60 to 60 + 173.
        ASSERT_GE(y, 135 + 9) << x;
        ASSERT_LE(y, 135 + 9 + bh) << x;
        ASSERT_GE(x, 60) << y;
        ASSERT_LE(x, 60 + bw) << y;
      }
}

TEST_F(RenderTest, ScalingAt800x600) {
  UseScreen(true);
  ScreenTable table{ScreenObject(1, OBJ_BUTTON, 100, 100, 80, 20)};
  DrawTable(table);
  // Coordinates scale by 1.25 on the large screen: 100 becomes 125, 180 becomes 225 and 120
  // becomes 150, each an outline pixel.
  EXPECT_EQ(At(125, 140), kBlack);
  EXPECT_EQ(At(225, 140), kBlack);
  EXPECT_EQ(At(170, 125), kBlack);
  EXPECT_EQ(At(170, 150), kBlack);
  // One pixel outside each outline is still background.
  EXPECT_EQ(At(124, 140), kBackground);
  EXPECT_EQ(At(226, 140), kBackground);
  EXPECT_EQ(At(170, 151), kBackground);
}

TEST_F(RenderTest, BackgroundLogoAndMainScreenMarks) {
  ScreenTable& main_table = screens::MainScreenTable();
  // Flags are cleared first so the final loop shows that DrawScreenBackground sets every object's
  // redraw flag.
  for (ScreenObject& object : main_table) object.redraw = 0;
  DrawScreenBackground();
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(1, 1), kWhite);
  EXPECT_EQ(At(320, 240), kLightGrey);
  EXPECT_EQ(At(638, 479), kBackground);  // outline at maxx - 1
  EXPECT_EQ(At(12, 10), kBlue);          // logo corner
  EXPECT_EQ(At(32, 46), kBlue);          // logo at (12 + 20, 10 + 36)
  for (ScreenObject& object : main_table) EXPECT_EQ(object.redraw, 1);
}

TEST_F(RenderTest, FocusFrameIsDashedFourPixelsInside) {
  ScreenObject object(1, OBJ_BUTTON, 100, 100, 80, 20);
  DrawFocusFrame(object);
  // A solid top edge from x 104 to 176 would have 73 pixels, so fewer means dashes.
  const int on_top_edge = CountColour(104, 104, 176, 104, kBlack);
  EXPECT_GT(on_top_edge, 10);
  EXPECT_LT(on_top_edge, 73);  // gaps
  // The frame lies at x 104; one pixel further out is untouched.
  EXPECT_EQ(At(103, 110), kBackground);
}

class ProgramButtonTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // getcwd returns its buffer on success; the old directory is kept so TearDown can return
    // there.
    ASSERT_EQ(getcwd(old_dir_, sizeof old_dir_), old_dir_);
    // Work from a fresh temporary directory for the program files written below.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    // Returns to the old directory before the base fixture's own TearDown.
    ASSERT_EQ(chdir(old_dir_), 0);
    RenderTest::TearDown();
  }
  test_support::TempDir dir_;
  char old_dir_[4096] = {};
};

TEST_F(ProgramButtonTest, ButtonReadsItsProgramFileFromThePageShown) {
  formats::WeighingProgram program;
  program.targetWeight = 1250;
  program.SetButtonText("Appels");
  // File 12 belongs to the button that page 2 shows as 13.
  ASSERT_TRUE(formats::WriteProgramFile(12, program));
  ScreenTable table{ScreenObject(132, OBJ_LABEL, 310, 68, 0, 0, 0, "Pagina 2 van 9"),
                    ScreenObject(103, OBJ_BUTTON, 310, 127, 110, 20, 522, "03"),
                    ScreenObject(104, OBJ_BUTTON, 310, 150, 110, 20, 523, "04")};
  // current_program is set here only to show that drawing leaves it unchanged.
  formats::current_program.SetButtonText("Kaas 500");  // the program that runs
  DrawTable(table);
  // On page 2 the button labelled "03" becomes 13 and shows its file's weight, 1250 as "1,250 kg".
  EXPECT_EQ(std::string(TextOf(table[1])), "13  1,250 kg");
  EXPECT_EQ(std::string(TextOf(table[2])), "14");  // no file: the number only
  // Drawing a page of buttons leaves the running program's record alone.
  EXPECT_EQ(formats::current_program.ButtonText(), "Kaas 500");
  // The name stands right of the button, in black.
  EXPECT_GT(CountColour(425, 132, 480, 140, kBlack), 20);
  // The second button has no file, so nothing stands right of it.
  EXPECT_EQ(CountColour(425, 155, 630, 163, kBlack), 0);
}

TEST_F(ProgramButtonTest, AccumulationProgramShowsWholeKilograms) {
  formats::WeighingProgram program;
  // An accumulation target is divided by 32 for display and shown in whole kilograms: 48000 / 32 =
  // 1500.
  program.targetWeight = 1500 * 32;
  program.programFlags = formats::kFlagAccumulation;
  ASSERT_TRUE(formats::WriteProgramFile(0, program));
  ScreenTable table{ScreenObject(132, OBJ_LABEL, 310, 68, 0, 0, 0, "Pagina 1 van 9"),
                    ScreenObject(101, OBJ_BUTTON, 310, 81, 110, 20, 520, "01")};
  DrawTable(table);
  // On page 1 the button "01" reads file 0 and keeps its number.
  EXPECT_EQ(std::string(TextOf(table[1])), "01 1500 kg");
}

TEST_F(RenderTest, TabBarWithSixTabsEndsAt550) {
  // Six named entries; the other four stay empty, and state 2 marks the first tab as the active
  // one.
  std::array<TabEntry, 10> entries{};
  const char* names[] = {"Wijzig", "Testen", "IJken", "Taal", "Basis", "Backup"};
  for (int i = 0; i < 6; ++i) CopyText(entries[static_cast<std::size_t>(i)].name, 19, names[i]);
  entries[0].state = 2;
  // The menu spans the whole 640 by 480 screen.
  TabMenu menu{0, 0, 640, 480, &entries};
  DrawTabBar(menu);
  EXPECT_EQ(At(550, 30), kWhite);  // right edge of the last tab
  EXPECT_EQ(At(600, 41), kWhite);  // base lines run on to the window edge
  EXPECT_EQ(At(637, 42), kWhite);
  EXPECT_EQ(At(10, 41), kLightGrey);  // no base line under the active first tab
  EXPECT_EQ(At(100, 41), kWhite);     // but under the second
}

}  // namespace
}  // namespace ui
