// The machine data fetched back from the unit as its total count of packs
// grows, with totals that no longer fit a signed 32-bit number: a machine
// that has packed for years still gets its machine data saved.
#include <gtest/gtest.h>

#include <string>

#include "console_session.h"
#include "frame_lines.h"

namespace e2e {
namespace {

TEST(MachineDataFetchE2E, TotalsPastTwoToTheThirtyFirstStillFetch) {
  ConsoleSession session;
  session.WriteMachineConfig(MachineSettings{.flash_only = false});
  session.WriteProgram(2, 1250, "Kaas");
  session.WriteSaveFile("PRG_02.USR", true);
  session.Start("await go-end\nquit\n");
  ASSERT_TRUE(session.sim().WaitForTrace(ReceivedCommand(13, 9, 1), 15000));  // the program went
  ASSERT_TRUE(session.sim().WaitForTrace("RX 31 01 00 00 00 00 32", 15000));
  const std::string fetch = "RX 31 10 00 00 00 00 41";

  // From 0 to 2^31: a jump of more than 25 packs.
  session.Control("total 2147483648");
  EXPECT_EQ(session.sim().TraceLines(fetch).size(), 1u);
  // 26 packs further, past what a signed count can hold.
  session.Control("total 2147483674");
  EXPECT_EQ(session.sim().TraceLines(fetch).size(), 2u);
  session.Control("total 2147483690");  // 16 more: not yet again
  EXPECT_EQ(session.sim().TraceLines(fetch).size(), 2u);
  // The unit's counter wrapped (a new unit, a reset): the fetches go on.
  session.Control("total 100");
  EXPECT_EQ(session.sim().TraceLines(fetch).size(), 3u);
  session.Go("go-end");
  session.Finish();
  EXPECT_TRUE(test_support::FileExists(session.VxworkFile("PRG_02.MC")));
}

}  // namespace
}  // namespace e2e
