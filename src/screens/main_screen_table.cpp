// The main operation screen's table, row by row as the screen shows it, the
// places of its language messages, and what a configuration or language load
// sets on it.
#include "screens/main_screen.h"

#include <string>

#include "service/machine_config.h"
#include "ui/key_codes.h"
#include "ui/page_label.h"
#include "ui/safe_format.h"

namespace screens {

int16_t hand_mode = 0;

using ui::ScreenObject;
using ui::ScreenTable;
using namespace ui;

namespace {

ScreenTable BuildMainScreenTable() {
  return ScreenTable{
      // Function keys.
      ScreenObject(204, OBJ_BUTTON, 466, 352, 122, 24, KEY_F4, "F4 Aantallen"),
      ScreenObject(205, OBJ_BUTTON, 52, 396, 122, 24, KEY_F5, "F5 Nulstellen"),
      ScreenObject(206, OBJ_BUTTON, 190, 396, 122, 24, KEY_F6, "F6 Opties"),
      ScreenObject(207, OBJ_BUTTON, 328, 396, 122, 24, KEY_F7, "F7 Legen"),
      ScreenObject(208, OBJ_BUTTON, 466, 396, 122, 24, KEY_F8, "F8 Reset"),
      ScreenObject(201, OBJ_BUTTON, 52, 352, 122, 24, KEY_F1, "F1 Help"),
      ScreenObject(202, OBJ_BUTTON, 190, 352, 122, 24, KEY_F2, "F2 Hand / Auto"),
      ScreenObject(203, OBJ_BUTTON, 328, 352, 122, 24, KEY_F3, "F3 Info"),
      // Status line, written by the status poll.
      ScreenObject(131, OBJ_BOX, 3, 452, 633, 24, 0, ""),
      // Program list captions.
      ScreenObject(183, OBJ_LABEL, 310, 56, 0, 0, 0, "Programma's (Alt + 01-90)"),
      ScreenObject(132, OBJ_LABEL, 310, 68, 0, 0, 0, "Pagina 1 van 9"),
      ScreenObject(184, OBJ_LABEL, 310, 316, 0, 0, 0, "(PgUp en PgDown voor meer programma's)"),
      // Captions of the value block.
      ScreenObject(173, OBJ_LABEL, 17, 60, 0, 0, 0, "Ingesteld:"),
      ScreenObject(133, OBJ_LABEL, 33, 107, 0, 0, 0, "   "),
      ScreenObject(174, OBJ_LABEL, 17, 131, 0, 0, 0, "Afgegeven:"),
      ScreenObject(175, OBJ_LABEL, 17, 189, 0, 0, 0, "Totaal:"),
      ScreenObject(176, OBJ_LABEL, 17, 209, 0, 0, 0, "Losrichting:"),
      ScreenObject(0, OBJ_LABEL, 205, 209, 0, 0, 0, "A"),
      ScreenObject(419, OBJ_LABEL, 251, 209, 0, 0, 0, "B"),
      ScreenObject(177, OBJ_LABEL, 17, 232, 0, 0, 0, "Aantal te verpakken:"),
      ScreenObject(178, OBJ_LABEL, 17, 255, 0, 0, 0, "Aantal verpakt:"),
      ScreenObject(179, OBJ_LABEL, 17, 278, 0, 0, 0, "Gem. overgewicht [g]:"),
      ScreenObject(180, OBJ_LABEL, 17, 301, 0, 0, 0, "Aantal verp./uur:"),
      // The ten program buttons of the page shown (Alt+1 .. Alt+0).
      ScreenObject(101, OBJ_BUTTON, 310, 81, 110, 20, KEY_ALT_1 + 0, "01"),
      ScreenObject(102, OBJ_BUTTON, 310, 104, 110, 20, KEY_ALT_1 + 1, "02"),
      ScreenObject(103, OBJ_BUTTON, 310, 127, 110, 20, KEY_ALT_1 + 2, "03"),
      ScreenObject(104, OBJ_BUTTON, 310, 150, 110, 20, KEY_ALT_1 + 3, "04"),
      ScreenObject(105, OBJ_BUTTON, 310, 173, 110, 20, KEY_ALT_1 + 4, "05"),
      ScreenObject(106, OBJ_BUTTON, 310, 196, 110, 20, KEY_ALT_1 + 5, "06"),
      ScreenObject(107, OBJ_BUTTON, 310, 219, 110, 20, KEY_ALT_1 + 6, "07"),
      ScreenObject(108, OBJ_BUTTON, 310, 242, 110, 20, KEY_ALT_1 + 7, "08"),
      ScreenObject(109, OBJ_BUTTON, 310, 265, 110, 20, KEY_ALT_1 + 8, "09"),
      ScreenObject(110, OBJ_BUTTON, 310, 288, 110, 20, KEY_ALT_0, "10"),
      // Live values, written by the status poll.
      ScreenObject(116, OBJ_LABEL, 189, 189, 0, 0, 0, "          0"),
      ScreenObject(117, OBJ_LABEL, 189, 232, 0, 0, 0, "    0"),
      ScreenObject(118, OBJ_LABEL, 235, 232, 0, 0, 0, "    0"),
      ScreenObject(119, OBJ_LABEL, 189, 255, 0, 0, 0, "    0"),
      ScreenObject(120, OBJ_LABEL, 235, 255, 0, 0, 0, "    0"),
      ScreenObject(121, OBJ_LABEL, 189, 278, 0, 0, 0, "    0"),
      ScreenObject(122, OBJ_LABEL, 235, 278, 0, 0, 0, "    0"),
      ScreenObject(123, OBJ_LABEL, 189, 301, 0, 0, 0, "    0"),
      ScreenObject(124, OBJ_LABEL, 235, 301, 0, 0, 0, "    0"),
      ScreenObject(125, OBJ_BIG_GREEN, 60, 65, 0, 0, 0, "0,000 kg"),
      ScreenObject(126, OBJ_BIG_RED, 60, 135, 0, 0, 0, "0,000 kg"),
      ScreenObject(127, OBJ_BIG_RED, 20, 135, 0, 0, 0, "A"),
      ScreenObject(130, OBJ_LABEL, 60, 107, 0, 0, 0, "                    "),
      // Whether the unit has the running program (blank while it does).
      ScreenObject(135, OBJ_LABEL, 17, 117, 0, 0, 0, "                                "),
      // Supplier and machine title. The country line shares its message
      // with the Info window's.
      ScreenObject(181, OBJ_LABEL_BLUE, 37, 13, 160, 8, 0, "Weegtechniek Noord BV"),
      ScreenObject(312, OBJ_LABEL, 37, 25, 160, 8, 0, "Industrieweg 12, 8013 NK Zwolle"),
      ScreenObject(313, OBJ_LABEL, 37, 37, 160, 8, 0, "Nederland"),
      ScreenObject(182, OBJ_BIG_YELLOW, 310, 5, 160, 8, 0, "Multiheadweger"),
      // Frame lines around the value block (from x, y to w, h).
      ScreenObject(0, OBJ_LINE, 12, 56, 278, 56),
      ScreenObject(0, OBJ_LINE, 278, 56, 278, 330),
      ScreenObject(0, OBJ_LINE, 278, 330, 12, 330),
      ScreenObject(0, OBJ_LINE, 12, 330, 12, 56),
      ScreenObject(0, OBJ_LINE, 12, 182, 278, 182),
      ScreenObject(0, OBJ_LINE, 12, 204, 278, 204),
      ScreenObject(0, OBJ_LINE, 185, 182, 185, 330),
      ScreenObject(0, OBJ_LINE, 231, 204, 231, 330),
      // For a finger: the halves of the paging line (object 184) page back
      // and on, as PgUp and PgDown do.
      ScreenObject(0, OBJ_TOUCH_AREA, 310, 310, 152, 20, KEY_PGUP),
      ScreenObject(0, OBJ_TOUCH_AREA, 462, 310, 152, 20, KEY_PGDN),
  };
}

constexpr int16_t kPageLabel = 132;
constexpr int16_t kOverweightCaption = 179;
constexpr int16_t kSetWeight = 125;
constexpr int16_t kPackWeight = 126;
// Lane B ("Losb": discharge on both sides): the column head B and its
// counts, over-weight and rate.
constexpr int16_t kLaneBObjects[] = {419, 118, 120, 122, 124};

constexpr std::size_t kPageLabelMax = 41;
constexpr std::size_t kDeliveryNoteMax = 32;

// The caption format of the program pages; the screen shows page 1.
void SetPageLabel(uint16_t, std::string_view text) {
  if (SetPageLabelFormat(text)) SetObjectText(MainScreenTable(), kPageLabel, FormatPageLabel(1));
}

// The caption of the average over-weight, with the unit of the over-weights.
void SetOverweightCaption(uint16_t, std::string_view text) {
  const char* unit = formats::machine_config.Lbs != 0 ? "oz" : "g";
  if (auto caption = FormatIfFitting(text, {std::string(unit)}))
    SetObjectText(MainScreenTable(), kOverweightCaption, *caption);
}

void SetDeliveryNote(uint16_t number, std::string_view text) { SetDeliveryNoteText(number, text); }

}  // namespace

// F1: what the screen is for and what its keys do (messages 530-538).
const ui::HelpTopic& MainScreenHelp() {
  static const ui::HelpTopic topic{
      530,
      {
          "Help: hoofdscherm",
          "Het hoofdscherm toont het lopende programma, de productie van baan A en B en de programma's, tien per pagina.",
          "Alt + twee cijfers (01-90): programma opstarten. Pijl omhoog / omlaag en Enter: programma in de lijst kiezen. PgUp / PgDown: vorige / volgende pagina.",
          "F2 Hand / Auto: wisselt tussen handbediening en automatisch bedrijf.",
          "F3 Info: gegevens van de machine en de weegunit; daar opent F5 de configuratie.",
          "F4 Aantallen: het aantal te verpakken van baan A en B instellen.",
          "F5 Nulstellen: het aantal verpakt van baan A, B of beide op nul zetten.",
          "F6 Opties: programma's wijzigen, testen, ijken, taal, basis, backup en productie.",
          "F7 Legen: de machine leegmaken (nogmaals: stoppen). F8 Reset: de machine resetten.",
      }};
  return topic;
}

ScreenTable& MainScreenTable() {
  static ScreenTable table = BuildMainScreenTable();
  return table;
}

service::ScreenLanguage MainScreenLanguage() {
  return {"main screen",
          MainScreenTable,
          {
              {1, 5, {204, 205, 206, 207, 208}},
              {6, 6, {201}},
              {43, 43, {202}},
              {7, 7, {203}},
              {27, 27, {183}},
              {28, 28, {184}},
              {17, 22, {173, 174, 175, 176, 177, 178}},
              {24, 24, {180}},
              {61440, 61440, {181}},
              {61953, 61953, {312}},
              {62464, 62464, {313}},
              {62720, 62720, {182}},
          },
          {
              {15, 15, SetPageLabel, kPageLabelMax},
              {23, 23, SetOverweightCaption, kMaxText},
              {318, 319, SetDeliveryNote, kDeliveryNoteMax},
              service::HelpPlace(MainScreenHelp()),
          }};
}

void ApplyConfigToMainScreen() {
  if (formats::machine_config.Losb != 0) return;
  for (int16_t id : kLaneBObjects) {
    ScreenObject& object = FindObject(MainScreenTable(), id);
    object.type = OBJ_HIDDEN;
    object.redraw = 1;
  }
}

void ShowLaneBColumn() {
  for (int16_t id : kLaneBObjects) {
    ScreenObject& object = FindObject(MainScreenTable(), id);
    if (object.type != OBJ_HIDDEN) continue;
    object.type = OBJ_LABEL;
    object.redraw = 1;
  }
}

void ShowWeightsOfLanguage(char old_separator) {
  ScreenTable& table = MainScreenTable();
  // In pounds the weights start as pounds.
  if (formats::machine_config.Lbs != 0) {
    SetObjectText(table, kSetWeight, "0.000 lb ");
    SetObjectText(table, kPackWeight, "0.000 lb ");
  }
  // The new separator at once: the set weight would follow at the next poll,
  // the last pack's weight only at the next pack.
  const char separator = DecimalSeparator();
  if (separator == old_separator) return;
  for (int16_t id : {kSetWeight, kPackWeight}) {
    std::string text(TextOf(FindObject(table, id)));
    for (char& c : text)
      if (c == old_separator) c = separator;
    SetObjectText(table, id, text);
  }
}

}  // namespace screens
