// The words of the audit trail in one language. An entry keeps the words
// the console wrote when it happened: the access levels, actions and the
// remote sessions' keys in English, the names of the screens' own fields and
// outcomes in Dutch. The listing shows each word it knows in the language of
// the console (the one it keeps in save.vxw), so that a report reads in one
// language; names it does not know (record fields, labels taken from a
// screen, program names) stay as they were written. The entries themselves
// are never changed: the chain's hashes cover them as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace record {

enum class ReportLanguage { Dutch, English, German };

// The language of a message file as save.vxw names it ("ZELO_GB.MSG", in
// any case); Dutch, the console's built-in language, for any other name.
ReportLanguage ReportLanguageOfMessageFile(std::string_view file_name);
// "nl", "gb" or "d", as the message files are named.
std::optional<ReportLanguage> ReportLanguageNamed(std::string_view code);

// A stored word, field name, subject or outcome in `language`, or as
// stored when the listing does not know it.
std::string AuditWord(std::string_view stored, ReportLanguage language);

// The remote key sessions keep their times as Unix seconds; these are the
// fields that hold one.
bool IsUnixSecondsField(std::string_view field);

}  // namespace record
