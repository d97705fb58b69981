// Waiting for the console's link to the simulated unit to be live.
#pragma once

#include <gtest/gtest.h>

#include "console_session.h"
#include "support/processes.h"

namespace e2e {

// Waits (a test failure after 20 s) until the console polls the live page
// and has taken the unit's first answer to it: it asks for the page again
// only once that answer is in (or lost), so the live values (counts, set
// weight) have reached the screens.
inline void WaitUntilLive(ConsoleSession& session) {
  constexpr const char* kLivePoll = "RX 31 01 00 00 00 00 32";
  ASSERT_TRUE(test_support::WaitUntil(20000, [&] { return session.sim().TraceLines(kLivePoll).size() >= 2; }))
      << "the console never polled the live page twice:\n"
      << session.sim().Trace();
}

}  // namespace e2e
