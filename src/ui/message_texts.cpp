/*
 * Keeps the texts of the numbered messages: two ranges of numbers, each number with a built-in
 * Dutch text, mapped into one table of strings that a language can overwrite. PlaceOf turns a
 * number into its slot. MessageText reads the slot, SetMessageText replaces it, and
 * PrepareMessageTable puts every built-in text back. FormatMessage fills a slot's text as a
 * format, with the built-in text as its fallback. The table is filled from the built-ins on first
 * use, so reads before any language is set give the built-in texts.
 */
#include "ui/message_texts.h"

#include <array>

#include "ui/screen_object.h"

namespace ui {
namespace {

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

// Built-in texts of the later messages, numbers 340 upward.
constexpr std::array<const char*, kLastLaterMessage - kFirstLaterMessage + 1> kLaterDefaults = {
    "Programma %02d opgeslagen:\nde machine staat nu\nin handbediening",  // 340
    "Niet opgeslagen wijzigingen\ngaan verloren. Afsluiten?",             // 341
};

// One slot for each built-in text of both ranges; Texts() holds exactly this many strings.
constexpr std::size_t kCount = kDefaults.size() + kLaterDefaults.size();

// The place of a number in the one list of both ranges, or -1.
int PlaceOf(int number) {
  // The first range fills places from 0, and the later range follows straight after it. With the
  // first range starting at 256, 300 is place 44, and the later range's first number is place
  // kDefaults.size(). A number between or outside the ranges gives -1.
  if (number >= kFirstMessage && number <= kLastMessage) return number - kFirstMessage;
  if (number >= kFirstLaterMessage && number <= kLastLaterMessage)
    return static_cast<int>(kDefaults.size()) + number - kFirstLaterMessage;
  return -1;
}

// Expects place below kCount. Places from kDefaults.size() on are read from the later list, at
// place minus kDefaults.size().
const char* DefaultAt(std::size_t place) {
  return place < kDefaults.size() ? kDefaults[place] : kLaterDefaults[place - kDefaults.size()];
}

std::array<std::string, kCount>& Texts() {
  // Filled from the built-in texts on first use, so MessageText called before any language is
  // loaded returns the built-in text.
  static std::array<std::string, kCount> texts = [] {
    std::array<std::string, kCount> initial;
    for (std::size_t i = 0; i < kCount; ++i) initial[i] = DefaultAt(i);
    return initial;
  }();
  return texts;
}

}  // namespace

// Returns a reference into the table, so a caller holding it sees a later SetMessageText. An
// unknown number gives a reference to one shared empty string.
const std::string& MessageText(int number) {
  static const std::string empty;
  const int place = PlaceOf(number);
  if (place < 0) return empty;
  return Texts()[static_cast<std::size_t>(place)];
}

// Numbers outside both ranges are ignored, and longer texts are cut to kMaxText characters.
void SetMessageText(int number, std::string_view text) {
  const int place = PlaceOf(number);
  if (place < 0) return;
  Texts()[static_cast<std::size_t>(place)] = std::string(text.substr(0, kMaxText));
}

// The slot's current text is the format, and the built-in text of the same number goes to
// SafeFormat as the fallback. An unknown number gives an empty string without formatting anything.
std::string FormatMessage(int number, std::initializer_list<FormatArgument> arguments) {
  const int place = PlaceOf(number);
  if (place < 0) return {};
  return SafeFormat(MessageText(number), arguments, DefaultAt(static_cast<std::size_t>(place)));
}

// Puts every slot back to its built-in text, dropping any language texts set before.
void PrepareMessageTable() {
  for (std::size_t i = 0; i < kCount; ++i) Texts()[i] = DefaultAt(i);
}

}  // namespace ui
