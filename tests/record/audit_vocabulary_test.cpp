// The audit trail listed in one language: the words the console wrote in
// English or Dutch, in the report's language; times of remote sessions as
// local date and time.
#include "record/audit_vocabulary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "record/production_report.h"

namespace record {
namespace {

TEST(AuditVocabulary, StoredWordsAreListedInTheReportsLanguage) {
  struct Case {
    const char* stored;
    const char* dutch;
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {"service password", "servicewachtwoord", "service password", "Servicepasswort"},
      {"remote key session started", "bediening op afstand begonnen", "remote key session started",
       "Fernbedienung begonnen"},
      {"last key", "laatste toets", "last key", "letzte Taste"},
      {"taal", "taal", "language", "Sprache"},
      {"weegbak 7", "weegbak 7", "bucket 7", "Wiegeschale 7"},
      {"afgebroken bij Machinewoord 5 (Banen) en verder", "afgebroken bij Machinewoord 5 (Banen) en verder",
       "stopped at Machinewoord 5 (Banen) and after", "abgebrochen bei Machinewoord 5 (Banen) und danach"},
      // Names of record fields, files and free text are kept as written.
      {"MachNr", "MachNr", "MachNr", "MachNr"},
      {"PRG_02.USR", "PRG_02.USR", "PRG_02.USR", "PRG_02.USR"},
      {"weegbak", "weegbak", "weegbak", "weegbak"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(AuditWord(c.stored, ReportLanguage::Dutch), c.dutch);
    EXPECT_EQ(AuditWord(c.stored, ReportLanguage::English), c.english);
    EXPECT_EQ(AuditWord(c.stored, ReportLanguage::German), c.german);
  }
}

TEST(AuditVocabulary, TheConsolesMessageFileNamesTheLanguage) {
  EXPECT_EQ(ReportLanguageOfMessageFile("ZELO_GB.MSG"), ReportLanguage::English);
  EXPECT_EQ(ReportLanguageOfMessageFile("zelo_d.msg"), ReportLanguage::German);
  EXPECT_EQ(ReportLanguageOfMessageFile("ZELO_NL.MSG"), ReportLanguage::Dutch);
  EXPECT_EQ(ReportLanguageOfMessageFile(""), ReportLanguage::Dutch);
  EXPECT_EQ(ReportLanguageOfMessageFile("ZELO_FR.MSG"), ReportLanguage::Dutch);
  EXPECT_EQ(ReportLanguageNamed("gb"), ReportLanguage::English);
  EXPECT_FALSE(ReportLanguageNamed("en").has_value());
}

// A remote key session's times were kept as Unix seconds; the listing shows
// them as the local date and time, an end not reached as "-".
TEST(AuditVocabulary, ARemoteSessionsTimesAreLocalDateAndTime) {
  setenv("TZ", "CET-1", 1);  // one hour east of UTC, without the zone files
  tzset();
  const std::vector<AuditEntry> entries = {{1, 1'700'000'000'000, "remote key token", "remote key session started",
                                            "10.0.0.7",
                                            {{"browser", "", "Firefox"},
                                             {"started", "", "1700000000"},
                                             {"last key", "", "1700000061"},
                                             {"ended", "", "0"},
                                             {"keys", "", "3"}},
                                            "",
                                            "ab"}};
  const std::string dutch = AuditText(entries, ReportLanguage::Dutch);
  EXPECT_NE(dutch.find("sleutel op afstand  bediening op afstand begonnen  10.0.0.7\n"), std::string::npos) << dutch;
  EXPECT_NE(dutch.find("    begonnen: \"\" -> \"2023-11-14 23:13:20\"\n"), std::string::npos) << dutch;
  EXPECT_NE(dutch.find("    laatste toets: \"\" -> \"2023-11-14 23:14:21\"\n"), std::string::npos) << dutch;
  EXPECT_NE(dutch.find("    beëindigd: \"\" -> \"-\"\n"), std::string::npos) << dutch;
  EXPECT_NE(dutch.find("    toetsen: \"\" -> \"3\"\n"), std::string::npos) << dutch;
  const std::string csv = AuditCsv(entries, ReportLanguage::German);
  EXPECT_NE(csv.find(",Fernschlüssel,Fernbedienung begonnen,10.0.0.7,begonnen,,2023-11-14 23:13:20,ab\n"),
            std::string::npos)
      << csv;
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace record
