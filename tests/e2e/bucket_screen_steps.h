// What the end-to-end tests of the calibration and test screens share: the
// keys that reach the screens from the main screen, and the unit's side of
// the line as its trace shows it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "console_session.h"
#include "frame_lines.h"
#include "live_page.h"

namespace e2e {

// While a queued command waits to go out the console holds the script's
// keys itself, so the steps need no pause for the commands that the keys
// and the screens' entries queue. Hand operation is switched on once the
// link is up (GoWhenLive): the console's hand flag follows F2 only when the
// unit got the command. The test screen shows the unit's values only from
// its first page-1 answer on: a test that asserts on them waits for them
// ("until" a value, or the polls on the line).
inline const std::string kHandOperation = "await live\nF2\n";
inline const std::string kToTestScreen = "F6\nTab\n";
inline const std::string kToCalibrationScreen = "F6\nwait 500\nTab\nwait 1000\nTab\nwait 1500\n";

inline std::string Script(std::initializer_list<std::string> steps) {
  std::string text;
  for (const std::string& step : steps) text += step + "\n";
  return text;
}

// Labels keep blanks of a longer text they replaced.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The command frames the unit received with one of the prefixes, in order.
inline std::vector<std::string> CommandsReceived(ConsoleSession& session, const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  for (const std::string& line : SplitLines(session.sim().Trace()))
    for (const std::string& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) {
        found.push_back(line);
        break;
      }
  return found;
}


// Lets a script that waits for "live" go on once the console polls the live
// page, the link being up.
inline void GoWhenLive(ConsoleSession& session) {
  WaitUntilLive(session);
  session.Go("live");
}

// Waits until the console has sent `count` more poll requests.
inline void WaitForPolls(ConsoleSession& session, std::size_t count) {
  const std::size_t polls = session.sim().TraceLines("RX 31 01").size();
  test_support::WaitUntil(20000, [&] { return session.sim().TraceLines("RX 31 01").size() >= polls + count; });
}

// The state code of a bucket (1..16) in the last status block the unit sent,
// or -1 before there is one. A status block on the line is "TX 32 03 00 p"
// and 128 data bytes; the bucket states are data bytes 6..21.
inline int BucketStateOnLine(ConsoleSession& session, int bucket) {
  const std::vector<std::string> blocks = session.sim().TraceLines("TX 32 03 00");
  if (blocks.empty()) return -1;
  std::istringstream bytes(blocks.back().substr(3));
  std::string hex;
  for (int i = 0; i < 4 + 6 + bucket - 1; ++i) bytes >> hex;
  bytes >> hex;
  return std::stoi(hex, nullptr, 16);
}

// Waits until the unit reports the bucket in the state, then for a few more
// polls (over half a second at the line's speed), by which time a console
// that looks every 0.3 s has acted on it.
inline bool WaitForBucketStateOnLine(ConsoleSession& session, int bucket, int state) {
  const bool seen = test_support::WaitUntil(20000, [&] { return BucketStateOnLine(session, bucket) == state; });
  WaitForPolls(session, 8);
  return seen;
}

// The calibration cycle of bucket 3 once its question is on the screen, as
// a key script that dumps "asked", "empty", then (after "await go-place")
// "place", (after "await go-report") "report" and last "after" lets it be
// followed: the question, the empty bucket, the unit asking for the weight
// and the message to place it, the weight placed and the report, the
// weight removed and the calibration screen again.
inline void FollowCalibrationCycleOfBucket3(ConsoleSession& session) {
  constexpr int kCalibrateButton = 208;
  const ScreenDump asked = session.WaitForDump("asked");
  for (const char* line : {"IJkcyclus", "Wilt u van weegbak 3", "de ijkcyclus starten?", "Ja", "Nee"})
    EXPECT_TRUE(asked.Shows(line)) << line;
  EXPECT_TRUE(session.WaitForDump("empty").Shows("Maak weegbak 3 leeg?"));

  ASSERT_TRUE(WaitForBucketStateOnLine(session, 3, 18));
  session.Go("go-place");
  const ScreenDump place = session.WaitForDump("place");
  EXPECT_TRUE(place.Shows("Plaats ijkgewicht (5,000 kg)"));
  EXPECT_TRUE(place.Shows("in weegbak 3"));

  session.sim().Control("calibration-weight placed");
  ASSERT_TRUE(WaitForBucketStateOnLine(session, 3, 20));
  session.Go("go-report");
  const ScreenDump report = session.WaitForDump("report");
  for (const char* line : {"Rapport", "Gereed, verwijder ijkgewicht", "uit weegbak 3"})
    EXPECT_TRUE(report.Shows(line)) << line;
  session.sim().Control("calibration-weight removed");
  EXPECT_TRUE(session.WaitForDump("after").Has(kCalibrateButton));
}

}  // namespace e2e
