/*
 * Holds two process-wide tables of replaceable texts: messages 256 to 317 in a dense array, and
 * notices 400 to 799, of which only the numbers listed in kNoticeDefaults are in use. Each table
 * is a function-local static array of strings, filled from its built-in texts on first use.
 * MessageText reads a table, SetMessageText replaces an entry, BuiltInText returns the untouched
 * default, and PrepareMessageTable restores both tables. Whether a number is a notice is decided
 * only by searching kNoticeDefaults, so a number in 400..799 without an entry there counts as
 * outside both tables.
 */
#include "formats/message_table.h"

#include <array>

namespace formats {
namespace {

// A text longer than an object holds is cut where it is set.
constexpr std::size_t kMaxTextLength = 80;

// Built-in texts, numbers 256 upward.
constexpr std::array<const char*, kLastMessage - kFirstMessage + 1> kDefaults = {
    "Ok",                                                     // 256
    "Annuleer",                                               // 257
    "Ja",                                                     // 258
    "Nee",                                                    // 259
    "Gain 1",                                                 // 260
    "Wilt u van weegbak %d\nde Gain op 1 stellen?",           // 261
    "Wilt u van weegbak %d het\nkaartnulpunt instellen?",     // 262
    "Bepaling kaartnulpunt met lege bak",                     // 263
    "Wilt u van weegbak %d de\nkaartgain instellen?",         // 264
    "Bepaling kaartgain met volle bak",                       // 265
    "Wilt u van weegbak %d\nde ijkcyclus starten?",           // 266
    "IJkcyclus",                                              // 267
    "Maak weegbak %d leeg?",                                  // 268
    "Plaats ijkgewicht (%s)\nin weegbak %d",                  // 269
    "Gereed, verwijder ijkgewicht\nuit weegbak %d",           // 270
    "Rapport",                                                // 271
    "IJken afgebroken, verwijer\n ijkgewicht uit weegbak %d", // 272
    "Fout",                                                   // 273
    "Invoer niet geldig",                                     // 274
    "Programma %02d\n%s\nopstarten?",                         // 275
    "Let op",                                                 // 276
    "Communicatie fout met WEEGUNIT",                         // 277
    "Begin van rekenen",                                      // 278
    "Wacht op flap",                                          // 279
    "Wacht op bakjes",                                        // 280
    "Wacht op inschakelen",                                   // 281
    "Te weinig banen",                                        // 282
    "Wacht op tussenbak openen",                              // 283
    "Lossen van de bakjes",                                   // 284
    "Foute accu",                                             // 285
    "Channel 01",                                             // 286
    "Channel 02",                                             // 287
    "Channel 03",                                             // 288
    "Channel 04",                                             // 289
    "Channel 05",                                             // 290
    "Channel 06",                                             // 291
    "Channel 07",                                             // 292
    "Channel 08",                                             // 293
    "Channel 09",                                             // 294
    "Channel 10",                                             // 295
    "Channel 11",                                             // 296
    "Channel 12",                                             // 297
    "Channel 13",                                             // 298
    "Channel 14",                                             // 299
    "PC<>68K",                                                // 300
    "Rekenen",                                                // 301
    "PLC",                                                    // 302
    "Test",                                                   // 303
    "van:%05d tot %03d  cnt:%ld",                             // 304
    "Baan",                                                   // 305
    "Wacht op band leeg",                                     // 306
    "Opwarmen",                                               // 307
    "Mag alleen in handbediening",                            // 308
    "Programma %02d\n%s\nwissen?",                            // 309
    "Machine = Leeg",                                         // 310
    "Aantal bereikt A",                                       // 311
    "Aantal bereikt B",                                       // 312
    "Aantal bereikt A&B",                                     // 313
    "ColdFire flash update",                                  // 314
    "RS-232 kabel omsteken\nen OK kiezen",                    // 315
    "USB stick plaatsen\nen OK kiezen",                       // 316
    "USB stick verwijderen\nen OK kiezen",                    // 317
};

// Built-in texts of the console's own notices, by number. Each block of
// twenty numbers belongs to one part of the console.
struct BuiltInNotice {
  // Used as an offset from kFirstNotice to index the notice array, so it must lie within 400..799.
  int number;
  const char* text;
};
// Looked up by a linear scan, so order does not matter to lookups. If a number were listed twice,
// NoticeDefault would return the first text while the seeded array would keep the last. Gaps such
// as 730 are numbers not in use.
constexpr BuiltInNotice kNoticeDefaults[] = {
    // 400-419: values read from and written to the weighing unit
    {400, "Instellingen worden gelezen"},
    {401, "Geen verbinding: instellingen niet gelezen"},
    {402, "Instellingen nog niet gelezen:\nniets geschreven"},
    {403, "Niets gewijzigd: niets geschreven"},
    {404, "Aantallen nog niet ontvangen"},
    {405, "Aantallen nog niet ontvangen:\nniets geschreven"},
    {406, "Aantal verpakt A nulstellen?"},

    // 420-439: forms and what a save writes
    {420, "Wachtwoord onjuist"},
    {421, "Toegestaan: %s .. %s"},
    {422, "Toegepast: gewijzigde waarden geschreven"},
    {423, "Afgebroken: niet alle waarden geschreven"},
    {424, "Taal geladen: %s"},
    {425, "Taal niet geladen: %s"},

    // 440-459: calibration, program editing and ending the console
    {440, "Programma %02d opgeslagen:\nde machine staat nu\nin handbediening"},
    {441, "Niet opgeslagen wijzigingen\ngaan verloren. Afsluiten?"},
    {442, "Aangepast: %s %s -> %s"},
    {443, "Basisinstellingen: onderbroken kopie\nnaar de programma's afgemaakt"},
    {444, "Zenden naar de weegunit niet afgemaakt:\nconfiguratie onvolledig.\nOpnieuw zenden?"},
    {445, "Niet opgeslagen wijzigingen\ngaan verloren. Toch verlaten?"},

    // 460-479: the program announcement and the live values
    {460, "Weegunit niet bereikbaar:\nniets omgeschakeld"},
    {461, "Weegunit niet bereikbaar:\nniets verzonden"},
    {462, "Weegunit draait ander programma"},

    // 480-499: the production record and the plant's broker (from 490)
    {480, "Productieregistratie gestoord; de machine werkt door"},
    {481, "MQTT-wachtrij in de productiedatabase niet te schrijven"},
    {482, "MQTT: meldingen verloren, de wachtrij liep vol"},
    {490, "MQTT-broker bevestigt niets; opnieuw verbinden"},
    {491, "MQTT-broker weigert de verbinding of is onbereikbaar"},
    {492, "MQTT-broker: naam onbekend"},
    {493, "MQTT-broker heeft de verbinding verbroken"},
    {494, "MQTT-broker geeft een ongeldig antwoord"},
    {495, "MQTT-broker: TLS mislukt, certificaat niet vertrouwd"},
    {496, "MQTT-broker weigert gebruikersnaam of wachtwoord"},
    {497, "MQTT-broker weigert de verbinding"},
    {498, "MQTT-broker antwoordt niet"},
    {499, "MQTT-broker: verbinding mislukt"},

    // 700-719: languages and backup
    {700, "Geen taalbestand:"},
    {701, "Gezocht in:"},
    {702, "Geen taal te kiezen:\ngeen taalbestand (*.MSG) in"},
    {703, "Kies eerst een taal\nmet Enter, dan F4"},
    {704, "Systeem naar %s:\nwat daar staat wordt overschreven."},
    {705, "Programma's naar %s: de programma's\ndie daar staan worden overschreven."},
    {706, "Programma's van %s: ALLE programma's\nhier worden overschreven."},
    {707, "Installeren van %s: de software\nhier kan worden overschreven."},
    {708, "De console sluit af. Doorgaan?"},
    {709, "Deze toets heeft hier geen functie"},

    // 720-739: named users and their log-in
    {720, "Aanmelden"},
    {721, "Naam:"},
    {722, "PIN:"},
    {723, "Geen bevoegdheid voor:"},
    {724, "PIN onjuist, nog %d pogingen"},
    {725, "Geblokkeerd tot %s"},
    {726, "Onbekende of uitgeschakelde gebruiker"},
    {727, "Gebruikersbestand onleesbaar:\nniemand kan aanmelden"},
    {728, "Eerste beheerder"},
    {729, "PIN nogmaals:"},
    {731, "De twee PIN's verschillen"},
    {732, "Gebruikers niet opgeslagen"},
    {733, "Reden van wijziging"},
    {734, "Reden:"},

    // 740-759: the users screen
    {740, "Gebruikers"},
    {741, "Nieuwe gebruiker"},
    {742, "Nieuwe PIN"},
    {743, "actief"},
    {744, "uitgeschakeld"},
    {745, "geblokkeerd"},

    // 760-779: the bucket screens and the calibration cycle
    {760, "Weegbak %d bestaat niet op deze machine"},
    {761, "De weegunit wachtte niet langer:\nijkcyclus van weegbak %d be\x89" "indigd."},
    {762, "Verwijder het ijkgewicht en\nijk opnieuw met F8 IJken."},
    {763, "IJkcyclus loopt: F3 Annuleren breekt af"},
};

// 799 - 400 + 1 = 400 slots, one per possible notice number; slots without a built-in text stay
// empty strings.
constexpr std::size_t kNoticeCount = kLastNotice - kFirstNotice + 1;

// Scans every entry and returns the first text whose number matches, or nullptr; for example 730
// and 500 both give nullptr.
const char* NoticeDefault(int number) {
  for (const BuiltInNotice& notice : kNoticeDefaults)
    if (notice.number == number) return notice.text;
  return nullptr;
}

// A number in the notice range without a built-in text is not a notice here, so MessageText
// returns the empty string for it and SetMessageText ignores it.
bool IsNotice(int number) { return NoticeDefault(number) != nullptr; }

// The lambda runs once, on the first call, and C++ guarantees that this static is initialised only
// once even if threads race. Slot index is number - 400, so 424 lands in slot 24.
std::array<std::string, kNoticeCount>& NoticeTexts() {
  static std::array<std::string, kNoticeCount> texts = [] {
    std::array<std::string, kNoticeCount> initial;
    for (const BuiltInNotice& notice : kNoticeDefaults)
      initial[static_cast<std::size_t>(notice.number - kFirstNotice)] = notice.text;
    return initial;
  }();
  return texts;
}

// Same pattern for messages, indexed by number - 256: 275 lands in slot 19, and 317 in the last
// slot, 61.
std::array<std::string, kDefaults.size()>& Texts() {
  static std::array<std::string, kDefaults.size()> texts = [] {
    std::array<std::string, kDefaults.size()> initial;
    for (std::size_t i = 0; i < kDefaults.size(); ++i) initial[i] = kDefaults[i];
    return initial;
  }();
  return texts;
}

}  // namespace

// Tests each of the 400 numbers with a scan of kNoticeDefaults, so the result is ascending
// whatever the table's order, and each in-use number appears once.
std::vector<int> NoticeNumbers() {
  std::vector<int> numbers;
  for (int number = kFirstNotice; number <= kLastNotice; ++number)
    if (IsNotice(number)) numbers.push_back(number);
  return numbers;
}

// Notices are checked first. Numbers such as 318..399 or 800 fall through to the shared static
// empty string. The returned reference stays valid for the whole run, but its contents change when
// SetMessageText replaces that entry.
const std::string& MessageText(int number) {
  static const std::string empty;
  if (IsNotice(number)) return NoticeTexts()[static_cast<std::size_t>(number - kFirstNotice)];
  if (number < kFirstMessage || number > kLastMessage) return empty;
  return Texts()[static_cast<std::size_t>(number - kFirstMessage)];
}

// substr keeps at most the first 80 bytes, not characters, and a shorter text is kept whole. A
// number in neither table is dropped without any signal to the caller.
void SetMessageText(int number, std::string_view text) {
  if (IsNotice(number)) {
    NoticeTexts()[static_cast<std::size_t>(number - kFirstNotice)] = std::string(text.substr(0, kMaxTextLength));
    return;
  }
  if (number < kFirstMessage || number > kLastMessage) return;
  Texts()[static_cast<std::size_t>(number - kFirstMessage)] = std::string(text.substr(0, kMaxTextLength));
}

// Returns a pointer into the compile-time tables, so the result is unaffected by any
// SetMessageText call.
const char* BuiltInText(int number) {
  if (const char* notice = NoticeDefault(number)) return notice;
  if (number < kFirstMessage || number > kLastMessage) return nullptr;
  return kDefaults[static_cast<std::size_t>(number - kFirstMessage)];
}

// Restores notices as well as messages. If no table was used before, this first triggers the
// seeding lambdas and then assigns the same values again.
void PrepareMessageTable() {
  for (std::size_t i = 0; i < kDefaults.size(); ++i) Texts()[i] = kDefaults[i];
  for (const BuiltInNotice& notice : kNoticeDefaults)
    NoticeTexts()[static_cast<std::size_t>(notice.number - kFirstNotice)] = notice.text;
}

}  // namespace formats
