// The Info window's table, row by row as the window shows it.
#include "service/info_window.h"

#include "ui/help_window.h"
#include "ui/key_codes.h"

namespace service {

using namespace ui;

namespace {

// Every label has width, height and key 0, so only its id, position and text vary.
ScreenObject Label(int16_t id, int16_t x, int16_t y, const char* text) {
  return ScreenObject(id, OBJ_LABEL, x, y, 0, 0, 0, text);
}

// The ids 149 to 156, 494 and 497 are the ones info_window.cpp writes values into. Their texts
// here are only shown until the poll or ShowConfiguredValues sets them. Label 156 shares the
// machine number row at x 367 and stays empty unless it is set. The buttons carry F1, F2 and F5 as
// their keys.
ScreenTable BuildInfoWindowTable() {
  return ScreenTable{
      ScreenObject(0, OBJ_PANEL, 135, 106, 370, 268),
      ScreenObject(327, OBJ_TITLE, 138, 109, 364, 16, 0, "Info"),
      // Supplier.
      Label(181, 215, 130, "Weegtechniek Noord BV"),
      Label(310, 215, 142, "Industrieweg 12"),
      Label(311, 215, 154, "8013 NK Zwolle"),
      Label(312, 215, 154, "8013 NK Zwolle"),
      Label(313, 215, 166, "Nederland"),
      Label(314, 215, 178, "Tel. 038-4601234"),
      Label(315, 215, 190, "Fax 038-4601235"),
      Label(316, 215, 202, "service@weegtechniek.nl"),
      // The weighing unit, the machine and the console.
      Label(317, 215, 216, "SW versie  :"),
      Label(149, 319, 216, "V0.000"),
      Label(493, 215, 228, "SW variant :"),
      Label(494, 319, 228, "0000"),
      Label(318, 215, 240, "SW datum   :"),
      Label(150, 319, 240, "Jan 01 1990"),
      Label(319, 215, 252, "Mach. nr   :"),
      Label(151, 319, 252, ""),
      Label(156, 367, 252, ""),
      Label(320, 215, 264, "IJk check  :"),
      Label(152, 319, 264, ""),
      Label(321, 215, 276, "IJk teller :"),
      Label(153, 319, 276, ""),
      Label(322, 215, 288, "ZELO versie:"),
      Label(497, 319, 288, "05.07"),
      Label(323, 215, 300, "IJkgewicht :"),
      Label(154, 319, 300, ""),
      Label(324, 215, 312, "Banen      :"),
      Label(155, 319, 312, ""),
      ScreenObject(201, OBJ_BUTTON, 145, 344, 100, 20, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 255, 344, 100, 20, KEY_F2, "F2 Ok"),
      ScreenObject(205, OBJ_BUTTON, 365, 344, 100, 20, KEY_F5, "F5 Setup"),
  };
}

}  // namespace

// The table is a function-local static, built on the first call and returned on every later one.
// Texts set through SetObjectText therefore persist from one opening of the window to the next.
// The language rows reach the table through this function's pointer.
ScreenTable& InfoWindowTable() {
  static ScreenTable table = BuildInfoWindowTable();
  return table;
}

// The supplier's lines, the captions of the unit's values, the title and the
// buttons.
// F1: what the screen is for and what its keys do (messages 550-553).
const ui::HelpTopic& InfoWindowHelp() {
  // HelpPlace takes first and last() from this topic, so a language file's help messages replace
  // these four lines.
  static const ui::HelpTopic topic{
      550,
      {
          "Help: Info",
          "Gegevens van de machine: versies, machinenummer, ijkgewicht, aantal banen en de waarden van de weegunit.",
          "F2 Ok of Esc: terug naar het hoofdscherm.",
          "F5 Setup: de configuratie van de machine (met het VXM-wachtwoord).",
      }};
  return topic;
}

// A row whose first and last are equal writes its message to every id it lists. The 131..138 row
// maps the numbers in order to the eight captions; for example, 135 is at offset 4 and goes to
// 321. The value labels (149 to 156, 494 and 497) have no row, so a language load leaves them as
// they are.
ScreenLanguage InfoWindowLanguage() {
  return {"Info",
          InfoWindowTable,
          {
              {61440, 61440, {181}},
              {61696, 61696, {310}},
              {61952, 61952, {312}},
              {62208, 62208, {314}},
              {62464, 62464, {313}},
              {62976, 62976, {315}},
              {63232, 63232, {316}},
              {131, 138, {317, 318, 319, 320, 321, 322, 323, 324}},
              {512, 512, {493}},
              {164, 164, {327}},
              {6, 6, {201}},
              {8, 8, {202}},
              {42, 42, {205}},
          },
          {HelpPlace(InfoWindowHelp())}};
}

}  // namespace service
