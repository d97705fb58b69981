/*
 * Keeps one table of status-line texts, built from the built-in Dutch defaults on first use and
 * changed in place by the setters or rebuilt by ResetUnitTexts. Every look-up checks the code
 * against the header's count first: unit errors and bucket states out of range get a numbered
 * text, faults get an empty string. Source names are not in the table; they come from the message
 * files on each call.
 */
#include "link/unit_texts.h"

#include <array>
#include <cstdio>

#include "formats/message_table.h"

namespace unit_link {
namespace {

constexpr std::array<const char*, kFaultTextCount> kFaultDefaults = {
    "Storing : Druk te laag", "Storing : Thermische fout", "Storing : Nooduit"};

// Only 16 defaults for a table of 30 unit errors; Defaults fills codes 16..29 with numbered texts,
// so code 20 reads "20 geen text".
constexpr std::array<const char*, 16> kUnitErrorDefaults = {
    "Geen storing",
    "spare 1",
    "spare 2",
    "Niet leeg",
    "spare 4",
    "spare 5",
    "Span minimum",
    "Span maximum",
    "08 geen text",
    "Internal Error",
    "Nulpunt niet instelbaar",
    "Versterking niet instelbaar",
    "Te weinig banen beschikbaar",
    "Checksum fout op parameters",
    "Weegcel overbelast",
    "Timeout in Exact",
};

// 41 defaults for a table of 50 bucket states; entries 41..49 stay empty strings until a language
// file sets them.
constexpr std::array<const char*, 41> kBucketStateDefaults = {
    "opstart",
    "wacht op parameters",
    "wacht op programma",
    "wacht op accu vars",
    "ADC test wachten",
    "ADC test loopt",
    "initialisatie",
    "zomaar een nummer wat normaal niet voorkomt",
    "kaart versterking wordt ingesteld",
    "kaart nulpunt wordt ingesteld",
    "wacht op MC-start",
    "inaktief",
    "hand lossen",
    "gain invalid, wacht op bediening",
    "weging => ZELO",
    "wacht op ijken",
    "ijken aktief",
    "tarreer voor ijken",
    "ijkgewicht gewenst",
    "verwerkt ijkgewicht",
    "ijkgewicht wegnemen",
    "ijken uitgevoerd",
    "wacht op product",
    "vullen wacht op gewicht",
    "vullen wacht op tijd",
    "vulling bereikt",
    "wordt met inhoud gerekend",
    "aanpassing reken inhoud",
    "bezig met lossen",
    "controle op lege bak",
    "auto tarreren",
    "hand tarreren",
    "Opwarmen",
    "leeg bij legen machine",
    "verstopt",
    "soft error TARRA MAX",
    "soft error ADC MAX",
    "soft error ADC MIN",
    "soft error VERSTOPT",
    "geen ijking aanwezig",
    "Storing",
};

// The messages that name the sources: channels 1..12, then the test station,
// the PC link, the computation and the PLC.
constexpr std::array<int, kSourceNameCount> kSourceMessages = {286, 287, 288, 289, 290, 291, 292, 293,
                                                               294, 295, 296, 297, 303, 300, 301, 302};

// Sized by the header's counts, not by the default arrays, so a language file can fill entries
// that have no built-in text.
struct UnitTexts {
  std::array<std::string, kFaultTextCount> faults;
  std::array<std::string, kUnitErrorTextCount> unit_errors;
  std::array<std::string, kBucketStateTextCount> bucket_states;
};

UnitTexts Defaults() {
  UnitTexts texts;
  for (int i = 0; i < kFaultTextCount; ++i) texts.faults[i] = kFaultDefaults[i];
  for (int i = 0; i < kUnitErrorTextCount; ++i) {
    // The bound keeps the read inside kUnitErrorDefaults; for example, i = 15 takes "Timeout in
    // Exact" and i = 16 takes "16 geen text".
    if (i < static_cast<int>(kUnitErrorDefaults.size())) {
      texts.unit_errors[i] = kUnitErrorDefaults[i];
    } else {
      char numbered[24];
      std::snprintf(numbered, sizeof numbered, "%02d geen text", i);
      texts.unit_errors[i] = numbered;
    }
  }
  for (int i = 0; i < static_cast<int>(kBucketStateDefaults.size()); ++i)
    texts.bucket_states[i] = kBucketStateDefaults[i];
  return texts;
}

// A function-local static, made on the first call. Every getter and setter reaches the table
// through here, so ResetUnitTexts replaces the same object that later look-ups read.
UnitTexts& Texts() {
  static UnitTexts texts = Defaults();
  return texts;
}

// %02d pads to two digits, so code 7 gives "07 geen text". The 24-byte buffer holds the longest
// int with the suffix.
std::string Numbered(int code) {
  char text[24];
  std::snprintf(text, sizeof text, "%02d geen text", code);
  return text;
}

// Keeps the first kUnitTextMax (49) characters; a shorter text comes back whole.
std::string Cut(std::string_view text) { return std::string(text.substr(0, kUnitTextMax)); }

}  // namespace

std::string FaultText(int index) {
  return index >= 0 && index < kFaultTextCount ? Texts().faults[index] : std::string();
}

std::string UnitErrorText(int code) {
  return code >= 0 && code < kUnitErrorTextCount ? Texts().unit_errors[code] : Numbered(code);
}

std::string BucketStateText(int code) {
  return code >= 0 && code < kBucketStateTextCount ? Texts().bucket_states[code] : Numbered(code);
}

// The index picks a message number from kSourceMessages; for example, index 0 reads message 286,
// and the setters cannot change these names.
std::string SourceName(int index) {
  if (index < 0 || index >= kSourceNameCount) return Numbered(index);
  return formats::MessageText(kSourceMessages[index]);
}

void SetFaultText(int index, std::string_view text) {
  if (index >= 0 && index < kFaultTextCount) Texts().faults[index] = Cut(text);
}

void SetUnitErrorText(int code, std::string_view text) {
  if (code >= 0 && code < kUnitErrorTextCount) Texts().unit_errors[code] = Cut(text);
}

void SetBucketStateText(int code, std::string_view text) {
  if (code >= 0 && code < kBucketStateTextCount) Texts().bucket_states[code] = Cut(text);
}

void ResetUnitTexts() { Texts() = Defaults(); }

}  // namespace unit_link
