// The three configuration pages "Config (1)" to "Config (3)": the machine
// configuration as service staff see and edit it. Loading and saving the
// configuration go through these objects.
#include "service/config_pages.h"

#include "ui/help_window.h"
#include "ui/key_codes.h"
#include "ui/render.h"
#include "ui/screen_hooks.h"

namespace service {

using namespace ui;

namespace {

constexpr int16_t kSendButton = 213;

// Frame, title and the buttons every page shares.
std::vector<ScreenObject> PageFrame(const char* title) {
  return {
      // Taller than the fields need by the row of "Ctrl+F1 Zenden".
      ScreenObject(0, OBJ_PANEL, 182, 90, 275, 328),
      ScreenObject(327, OBJ_TITLE, 185, 93, 269, 16, 0, title),
  };
}

void AddButtons(std::vector<ScreenObject>& rows) {
  rows.push_back(ScreenObject(202, OBJ_BUTTON, 204, 360, 110, 20, KEY_F2, "F2 Ok"));
  rows.push_back(ScreenObject(203, OBJ_BUTTON, 324, 360, 110, 20, KEY_F3, "F3 Annuleren"));
  // Saving and sending to the unit had only Ctrl+F1; on a panel without a
  // keyboard this button is the way to it. The help beside it.
  rows.push_back(ScreenObject(201, OBJ_BUTTON, 204, 388, 80, 20, KEY_F1, "F1 Help"));
  rows.push_back(ScreenObject(kSendButton, OBJ_BUTTON, 290, 388, 144, 20, KEY_CTRL_F1, "Ctrl+F1 Zenden"));
  // For a finger: the halves of the title turn to the page before and the
  // page after, as PgUp and PgDown do.
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, 185, 93, 134, 16, KEY_PGUP));
  rows.push_back(ScreenObject(0, OBJ_TOUCH_AREA, 319, 93, 135, 16, KEY_PGDN));
}

ScreenObject Label(int16_t id, int16_t x, int16_t y, const char* text) {
  return ScreenObject(id, OBJ_LABEL, x, y, 0, 0, 0, text);
}

ScreenObject Field(int16_t id, int16_t y, const char* text) {
  return ScreenObject(id, OBJ_EDIT, 324, y, 57, 20, 0, text);
}

ScreenTable BuildPage1() {
  std::vector<ScreenObject> rows = PageFrame("Config (1)");
  const std::vector<ScreenObject> objects = {
      Label(319, 217, 124, "Mach Nr  :"),
      Label(325, 217, 148, "Bouwjaar :"),
      Label(324, 217, 172, "Banen    :"),
      Label(323, 217, 196, "Ref. Gew.:"),
      Label(467, 387, 196, "[kg]"),
      Label(359, 217, 220, "Min. Sol :"),
      Label(468, 387, 220, "[kg]"),
      Label(356, 217, 244, "Max. Sol:"),
      Label(466, 387, 244, "[kg]"),
      Label(358, 217, 268, "Min. RB:"),
      Label(469, 387, 268, "[kg]"),
      Label(307, 217, 292, "Max. RB:"),
      Label(470, 387, 292, "[kg]"),
      Label(354, 217, 316, "B Nominaal:"),
      Field(360, 117, "0").Format("#####"),
      Field(365, 141, "0").Format("####"),
      Field(361, 165, "10").Format("##").Check(ValidateIntRange, 9, 16),
      Field(367, 189, "5000").Check(ValidateFloatRange, 0, 0),
      Field(370, 213, "2500").Check(ValidateFloatRange, 0, 0),
      Field(364, 237, "60000").Check(ValidateFloatRange, 0, 0),
      Field(368, 261, "100").Check(ValidateFloatRange, 0, 0),
      Field(369, 285, "5200").Check(ValidateFloatRange, 0, 0),
      Field(362, 309, "5").Format("##").Check(ValidateIntRange, 3, 7),
  };
  rows.insert(rows.end(), objects.begin(), objects.end());
  AddButtons(rows);
  return ScreenTable(rows);
}

ScreenTable BuildPage2() {
  std::vector<ScreenObject> rows = PageFrame("Config (2)");
  const std::vector<ScreenObject> objects = {
      Label(355, 217, 124, "Tarra Step:"),
      Label(471, 387, 124, "[kg]"),
      Label(411, 217, 148, "Kaartnul:"),
      Label(412, 217, 172, "G Span:"),
      Label(472, 387, 172, "[kg]"),
      Label(413, 217, 196, "V Span:"),
      Label(414, 217, 220, "G Tar Max:"),
      Label(474, 387, 220, "[kg]"),
      Label(431, 217, 244, "Naloop:"),
      Label(0, 387, 244, "[s]"),
      Label(432, 217, 268, "Tele Delay:"),
      Label(0, 387, 268, "[s]"),
      Label(357, 217, 292, "Vaan Delay:"),
      Label(0, 387, 292, "[s]"),
      Label(481, 217, 316, "IJkeenheid (e):"),
      Label(495, 217, 340, "Low level   :"),
      Label(499, 387, 340, "[kg]"),
      Field(363, 117, "0,040").Check(ValidateIntRange, 0, 0),
      Field(415, 141, "25").Format("#####"),
      Field(416, 165, "7,100").Check(ValidateFloatRange, 0, 0),
      Field(417, 189, "3955").Format("#####").Check(ValidateIntRange, 1, 9999),
      Field(418, 213, "200"),
      Field(434, 237, "5").Format("#,##"),
      Field(435, 261, "0,2").Format("#,###"),
      Field(366, 285, "0").Format("##,##").Check(ValidateIntRange, 0, 30),
      // Narrower and further right than the other fields, so that the
      // longest label of the page, "IJkeenheid (e):", stays readable.
      ScreenObject(482, OBJ_EDIT, 341, 309, 40, 20, 0, "5").Format("###"),
      Field(496, 333, "5").Format("##").Check(ValidateIntRange, 0, 0),
  };
  rows.insert(rows.end(), objects.begin(), objects.end());
  AddButtons(rows);
  return ScreenTable(rows);
}

// One option switch of Config (3): its check box and its label, which stands
// 25 units right of and 7 units below the box.
struct OptionSwitch {
  int16_t box_id;
  int16_t x;
  int16_t y;
  int16_t label_id;
  const char* label;
  int16_t initial_flag;  // only FLASH Only starts ticked
};

// Check boxes in table order.
constexpr OptionSwitch kSwitches[] = {
    {392, 197, 117, 373, "Losb", 0},       {395, 197, 141, 376, "Test Info", 0},
    {396, 197, 165, 377, "MC Bak Log", 0}, {397, 197, 189, 378, "Check Leeg", 0},
    {406, 197, 213, 387, "MC Test", 0},    {407, 197, 237, 388, "FLASH Only", 1},
    {441, 197, 261, 437, "Bi-direct", 1},  {443, 197, 285, 439, "Dubbel Af", 0},
    {442, 197, 309, 438, "Telescoop", 0},  {463, 197, 333, 462, "Bi + Mid Af", 0},
    {445, 317, 117, 446, "Lbs", 0},        {408, 317, 141, 389, "Droog Test", 0},
    {477, 317, 165, 475, "Opwarmtijd", 0}, {478, 317, 189, 476, "2-Rijig", 0},
    {480, 317, 213, 479, "Afronden", 0},   {488, 317, 237, 487, "F-afvoer", 0},
};

// The labels stand before the boxes, in this order.
constexpr int16_t kLabelOrder[] = {373, 376, 377, 378, 446, 389, 475, 476,
                                   479, 487, 387, 388, 437, 439, 438, 462};

ScreenTable BuildPage3() {
  std::vector<ScreenObject> rows = PageFrame("Config (3)");
  for (int16_t label_id : kLabelOrder) {
    for (const OptionSwitch& option : kSwitches) {
      if (option.label_id != label_id) continue;
      rows.push_back(Label(label_id, static_cast<int16_t>(option.x + 25), static_cast<int16_t>(option.y + 7),
                           option.label));
    }
  }
  for (const OptionSwitch& option : kSwitches)
    rows.push_back(ScreenObject(option.box_id, OBJ_CHECK, option.x, option.y, 0, 0, 0, " ").Flag(option.initial_flag));
  AddButtons(rows);
  return ScreenTable(rows);
}

}  // namespace

ScreenTable& ConfigPage1() {
  static ScreenTable page = BuildPage1();
  return page;
}

ScreenTable& ConfigPage2() {
  static ScreenTable page = BuildPage2();
  return page;
}

ScreenTable& ConfigPage3() {
  static ScreenTable page = BuildPage3();
  return page;
}

// Each page's title and caption of its fields, and the two buttons they share.
// F1: what the screen is for and what its keys do (messages 560-564).
const ui::HelpTopic& ConfigPagesHelp() {
  static const ui::HelpTopic topic{
      560,
      {
          "Help: configuratie",
          "De configuratie van de machine op drie pagina's, voor de servicemonteur. Opgeslagen in mach.cfg.",
          "Pijl omhoog / omlaag of Enter: volgend veld. PgUp / PgDown: andere pagina.",
          "F2 Ok: opslaan en sluiten. Ctrl+F1: opslaan en naar de weegunit sturen.",
          "F3 Annuleren of Esc: sluiten zonder op te slaan.",
      }};
  return topic;
}

std::vector<ScreenLanguage> ConfigPagesLanguage() {
  return {
      {"Config (1)",
       ConfigPage1,
       {
           {214, 214, {327}},
           {133, 133, {319}},
           {220, 220, {356}},
           {139, 139, {325}},
           {222, 225, {323, 358, 307, 359}},
           {138, 138, {324}},
           {248, 248, {354}},
           {6, 6, {201}},
           {8, 8, {202}},
           {25, 25, {203}},
           {710, 710, {kSendButton}},
       },
       {HelpPlace(ConfigPagesHelp())}},
      {"Config (2)",
       ConfigPage2,
       {
           {215, 215, {327}},
           {219, 219, {355}},
           {221, 221, {357}},
           {226, 231, {411, 412, 413, 414, 431, 432}},
           {246, 246, {481}},
           {513, 513, {495}},
           {6, 6, {201}},
           {8, 8, {202}},
           {25, 25, {203}},
           {710, 710, {kSendButton}},
       },
       {}},
      {"Config (3)",
       ConfigPage3,
       {
           {216, 216, {327}},
           {232, 245, {373, 376, 377, 378, 387, 388, 389, 437, 438, 439, 462, 475, 476, 479}},
           {250, 250, {487}},
           {6, 6, {201}},
           {8, 8, {202}},
           {25, 25, {203}},
           {710, 710, {kSendButton}},
       },
       {}},
  };
}

bool IsConfigPage(const ScreenTable& table) {
  return &table == &ConfigPage1() || &table == &ConfigPage2() || &table == &ConfigPage3();
}

void ConnectConfigPagesToUi() {
  static bool connected = false;
  if (connected) return;
  connected = true;
  ui::AddRestoreHook([](ScreenTable& under) {
    if (!IsConfigPage(under)) return false;
    ui::RedrawTable(under);
    return true;
  });
  ui::AddUnsavedEditsHook(ConfigPagesHoldUnsavedEdits);
}

}  // namespace service
