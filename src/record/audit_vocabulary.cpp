/*
 * Translates the words the console stores in the audit trail into the language of a report. Each
 * stored text is looked up in one table by its Dutch or English form and replaced by the form for
 * the chosen language. A form with "%s" matches any text of its shape, and the part in the hole is
 * translated the same way, or kept when unknown. The report language comes from a message file
 * name or a short code, both compared without regard to case.
 */
#include "record/audit_vocabulary.h"

#include <array>
#include <cctype>

namespace record {

namespace {

// A word in the three languages, in the order of ReportLanguage. A word
// holding "%s" is a pattern: the part stored in its place is translated
// too, or kept.
struct Word {
  // Indexed by the ReportLanguage value cast to size_t in AuditWord.
  std::array<std::string_view, 3> text;  // Dutch, English, German
};

// Searched in order, and the first word whose form matches wins; forms that are the same in two
// languages, such as "service", match either way.
constexpr Word kWords[] = {
    // Access levels.
    {{"bediener", "operator", "Bediener"}},
    {{"toegangscode", "access code", "Zugangscode"}},
    {{"servicewachtwoord", "service password", "Servicepasswort"}},
    {{"sleutel op afstand", "remote key token", "Fernschlüssel"}},
    // Actions.
    {{"programma opgeslagen", "program saved", "Programm gespeichert"}},
    {{"programma gewist", "program deleted", "Programm gelöscht"}},
    {{"aantallen ingesteld", "counts set", "Zählerstände gesetzt"}},
    {{"aantallen nulgesteld", "counts reset", "Zählerstände genullt"}},
    {{"ijkactie", "calibration action", "Justieraktion"}},
    {{"configuratie opgeslagen", "configuration saved", "Konfiguration gespeichert"}},
    {{"configuratie verzonden", "configuration sent", "Konfiguration gesendet"}},
    {{"basisinstellingen verzonden", "basic settings sent", "Grundeinstellungen gesendet"}},
    {{"taal gewijzigd", "language changed", "Sprache geändert"}},
    {{"backup gekozen", "backup chosen", "Sicherung gewählt"}},
    {{"bediening op afstand begonnen", "remote key session started", "Fernbedienung begonnen"}},
    {{"bediening op afstand beëindigd", "remote key session ended", "Fernbedienung beendet"}},
    {{"opdracht geweigerd", "command refused", "Befehl abgelehnt"}},
    {{"basisinstellingen opgeslagen", "basic settings stored", "Grundeinstellungen gespeichert"}},
    {{"gebruiker aangemeld", "user logged in", "Benutzer angemeldet"}},
    {{"gebruiker afgemeld", "user logged out", "Benutzer abgemeldet"}},
    {{"gebruiker geblokkeerd", "user locked out", "Benutzer gesperrt"}},
    {{"blokkering opgeheven", "user lockout ended", "Sperre aufgehoben"}},
    {{"gebruiker toegevoegd", "user added", "Benutzer hinzugefügt"}},
    {{"gebruiker gewijzigd", "user changed", "Benutzer geändert"}},
    {{"opdrachtregel", "command line", "Befehlszeile"}},
    // Named users' fields and their roles.
    {{"gebruiker", "user", "Benutzer"}},
    {{"rol", "role", "Rolle"}},
    {{"actief", "active", "aktiv"}},
    {{"ploegleider", "shift lead", "Schichtleiter"}},
    {{"service", "service", "Service"}},
    {{"beheerder", "administrator", "Administrator"}},
    // The remote sessions' fields.
    {{"browser", "browser", "Browser"}},
    {{"begonnen", "started", "begonnen"}},
    {{"laatste toets", "last key", "letzte Taste"}},
    {{"beëindigd", "ended", "beendet"}},
    {{"toetsen", "keys", "Tasten"}},
    // The fields and outcomes the screens name.
    {{"taal", "language", "Sprache"}},
    {{"actie", "action", "Aktion"}},
    {{"verzonden", "sent", "gesendet"}},
    {{"opdracht", "command", "Befehl"}},
    {{"weegunit niet bereikbaar", "weighing unit not reachable", "Wägeeinheit nicht erreichbar"}},
    {{"gereed", "done", "fertig"}},
    {{"afgebroken", "stopped", "abgebrochen"}},
    {{"alle machinewoorden", "all machine words", "alle Maschinenwörter"}},
    {{"afgebroken bij %s en verder", "stopped at %s and after", "abgebrochen bei %s und danach"}},
    {{"gewijzigde waarden", "changed values", "geänderte Werte"}},
    {{"afgebroken, niet geschreven: %s", "stopped, not written: %s", "abgebrochen, nicht geschrieben: %s"}},
    {{"Aantal A", "Count A", "Anzahl A"}},
    {{"Aantal B", "Count B", "Anzahl B"}},
    {{"weegbak %s", "bucket %s", "Wiegeschale %s"}},
    {{"Nulpunt", "Zero point", "Nullpunkt"}},
    {{"Versterking", "Gain", "Verstärkung"}},
    {{"IJken", "Calibration", "Justieren"}},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Byte by byte, through unsigned char so that bytes above 127 reach tolower as valid values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The part of `stored` that stands in the place of "%s" in `pattern`, when
// `stored` has the pattern's shape.
std::optional<std::string_view> Filling(std::string_view pattern, std::string_view stored) {
  // Pattern "weegbak %s" and stored "weegbak 3" give "3"; "weegbak " gives nullopt, since the
  // filling must not be empty, and a pattern without "%s" never fills.
  const std::size_t hole = pattern.find("%s");
  if (hole == std::string_view::npos) return std::nullopt;
  const std::string_view before = pattern.substr(0, hole);
  const std::string_view after = pattern.substr(hole + 2);
  if (stored.size() <= before.size() + after.size() || !stored.starts_with(before) || !stored.ends_with(after))
    return std::nullopt;
  return stored.substr(before.size(), stored.size() - before.size() - after.size());
}

}  // namespace

ReportLanguage ReportLanguageOfMessageFile(std::string_view file_name) {
  // Compared in lower case, so "ZELO_GB.MSG" is English; every other name, known or not, falls
  // back to Dutch.
  const std::string name = Lower(file_name);
  if (name == "zelo_gb.msg") return ReportLanguage::English;
  if (name == "zelo_d.msg") return ReportLanguage::German;
  return ReportLanguage::Dutch;
}

std::optional<ReportLanguage> ReportLanguageNamed(std::string_view code) {
  const std::string name = Lower(code);
  // Codes are accepted in any case; an unknown code gives nullopt rather than a default.
  if (name == "nl") return ReportLanguage::Dutch;
  if (name == "gb") return ReportLanguage::English;
  if (name == "d") return ReportLanguage::German;
  return std::nullopt;
}

std::string AuditWord(std::string_view stored, ReportLanguage language) {
  const auto index = static_cast<std::size_t>(language);
  for (const Word& word : kWords) {
    // The console wrote the Dutch or the English form; either is known.
    for (const std::string_view form : {word.text[0], word.text[1]}) {
      if (form == stored) return std::string(word.text[index]);
      // For a pattern, "afgebroken bij Nulpunt en verder" in English fills the hole with
      // AuditWord("Nulpunt") and gives "stopped at Zero point and after".
      if (const auto filling = Filling(form, stored)) {
        const std::string_view pattern = word.text[index];
        const std::size_t hole = pattern.find("%s");
        // The hole is found again in the target form, which holds exactly one "%s" just as the
        // stored form does.
        return std::string(pattern.substr(0, hole)) + AuditWord(*filling, language) +
               std::string(pattern.substr(hole + 2));
      }
    }
  }
  // Text matching no form, such as a number, is returned unchanged.
  return std::string(stored);
}

// True only for these three English field names; their Dutch forms give false.
bool IsUnixSecondsField(std::string_view field) {
  return field == "started" || field == "last key" || field == "ended";
}

}  // namespace record
