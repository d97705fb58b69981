// Faults put into replies: what each kind does to the bytes, and that a seed
// repeats a run.
#include "fault_injection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frames.h"
#include "link/protocol_constants.h"

namespace sim {
namespace {

// Builds a fresh 134-byte status block frame on each call, so each apply gets its own copy and the
// untouched frame can be rebuilt afterwards for comparison.
std::vector<uint8_t> status_reply() {
  DataBlock data{};
  data[5] = 3;
  return encode_block_frame(BlockFrame{3, 0, data});
}

// A single-byte reply holding only the acknowledgement byte, the other reply shape the injector is
// tested on.
const std::vector<uint8_t> kAck{protocol::kAck};

// Rates are given in the order drop, corrupt, shorten, noise, with trickle as an optional fifth; a
// rate of 1 makes that kind happen on each of the 50 replies.
TEST(SimFaultInjection, EachKindAtRateOneChangesABlockReplyAsAgreed) {
  struct Case {
    const char* name;
    FaultRates rates;
    FaultKind kind;
  };
  const std::vector<Case> cases{
      {"drop", {1, 0, 0, 0}, FaultKind::drop},
      {"corrupt", {0, 1, 0, 0}, FaultKind::corrupt},
      {"short", {0, 0, 1, 0}, FaultKind::shorten},
  };
  for (const auto& c : cases) {
    FaultInjector injector(c.rates, 1);
    for (int reply = 0; reply < 50; ++reply) {
      const FaultedReply faulted = injector.apply(status_reply());
      ASSERT_EQ(faulted.kind, c.kind) << c.name;
      switch (c.kind) {
        case FaultKind::drop:
          EXPECT_TRUE(faulted.bytes.empty());
          break;
        case FaultKind::corrupt: {
          // Corruption keeps the length, alters exactly one byte and leaves the start byte '2'
          // alone, so the frame still looks like a block but fails its checksum.
          ASSERT_EQ(faulted.bytes.size(), 134u);
          EXPECT_FALSE(is_valid_block_frame(faulted.bytes));
          int changed = 0;
          const auto original = status_reply();
          for (std::size_t i = 0; i < original.size(); ++i) changed += original[i] != faulted.bytes[i];
          EXPECT_EQ(changed, 1);
          EXPECT_EQ(faulted.bytes[0], '2');
          break;
        }
        // Shortening removes only the final byte: 134 in, 133 out.
        default: {
          const auto original = status_reply();
          EXPECT_EQ(faulted.bytes, std::vector<uint8_t>(original.begin(), original.end() - 1));
        }
      }
    }
  }
}

// With the noise rate at 1 each reply comes out as one of two kinds, and over 200 replies with
// seed 3 both must appear.
TEST(SimFaultInjection, NoiseAddsBytesAfterAReplyOrReplacesItWithGarbage) {
  FaultInjector injector({0, 0, 0, 1}, 3);
  const auto original = status_reply();
  int after = 0;
  int garbage = 0;
  for (int reply = 0; reply < 200; ++reply) {
    const FaultedReply faulted = injector.apply(status_reply());
    if (faulted.kind == FaultKind::noise_after) {
      ++after;
      ASSERT_GT(faulted.bytes.size(), 134u);
      // The extra bytes go after the unchanged frame, so the first 134 bytes equal the original.
      EXPECT_TRUE(std::equal(original.begin(), original.end(), faulted.bytes.begin()));
    } else {
      ASSERT_EQ(faulted.kind, FaultKind::garbage);
      ++garbage;
      ASSERT_FALSE(faulted.bytes.empty());
      // Garbage starts with neither a block start nor an acknowledgement, so it cannot pass for
      // either reply.
      EXPECT_NE(faulted.bytes[0], '2');
      EXPECT_NE(faulted.bytes[0], protocol::kAck);
    }
  }
  EXPECT_GT(after, 0);
  EXPECT_GT(garbage, 0);
  // The noisy counter covers both noise kinds, 200 here, while the garbage counter holds only the
  // replacements.
  EXPECT_EQ(injector.counts().noisy, 200u);
  EXPECT_EQ(injector.counts().garbage, static_cast<uint64_t>(garbage));
}

TEST(SimFaultInjection, TheAcknowledgementIsDroppedOrCorruptedButNeverShortened) {
  FaultInjector shortening({0, 0, 1, 0}, 1);
  // A one-byte acknowledgement is left as it was even at shortening rate 1.
  EXPECT_EQ(shortening.apply(kAck).bytes, kAck);
  FaultInjector corrupting({0, 1, 0, 0}, 1);
  const auto corrupted = corrupting.apply(kAck).bytes;
  ASSERT_EQ(corrupted.size(), 1u);
  // Corruption swaps the single byte for one that is neither an acknowledgement nor a block start.
  EXPECT_NE(corrupted[0], protocol::kAck);
  EXPECT_NE(corrupted[0], '2');
}

TEST(SimFaultInjection, TheSameSeedRepeatsTheSameFaults) {
  const FaultRates rates{0.1, 0.1, 0.1, 0.1};
  // Each run builds its own injector, so two calls with the same seed start from the same random
  // state; the pair compares every sent byte string and the counts summary.
  const auto run = [&](uint64_t seed) {
    FaultInjector injector(rates, seed);
    std::vector<std::vector<uint8_t>> sent;
    for (int reply = 0; reply < 500; ++reply) sent.push_back(injector.apply(status_reply()).bytes);
    return std::make_pair(sent, describe_fault_counts(injector.counts()));
  };
  EXPECT_EQ(run(42), run(42));
  // Only the count summaries are compared across different seeds; at 0.1 per kind over 500 replies
  // they are expected to differ.
  EXPECT_NE(run(42).second, run(43).second);
}

TEST(SimFaultInjection, CountsAreReportedInOneLine) {
  FaultInjector injector({1, 0, 0, 0}, 1);
  injector.apply(status_reply());
  injector.apply(kAck);
  // An acknowledgement counts as a reply like a block does, so two applies at drop rate 1 give
  // replies=2 drop=2, and every kind is listed even at zero.
  EXPECT_EQ(describe_fault_counts(injector.counts()),
            "replies=2 drop=2 corrupt=0 short=0 noise=0 garbage=0 trickle=0");
}

// Only the blocks the console asks for now and then are slowed; a status page
// or an acknowledgement never is, and the bytes stay as they were.
TEST(SimFaultInjection, TrickleSlowsOnlyTheRequestedBlocks) {
  const std::vector<uint8_t> settings = encode_block_frame(BlockFrame{protocol::kBlockSettings, 0, DataBlock{}});
  const struct {
    const char* name;
    std::vector<uint8_t> reply;
    FaultKind kind;
  } cases[] = {
      {"settings block", settings, FaultKind::trickle},
      {"status block", status_reply(), FaultKind::none},
      {"acknowledgement", kAck, FaultKind::none},
  };
  for (const auto& c : cases) {
    // Only the fifth rate, trickle, is set; a trickled reply keeps its bytes and is only marked
    // and counted.
    FaultInjector injector({0, 0, 0, 0, 1}, 1);
    const FaultedReply faulted = injector.apply(c.reply);
    EXPECT_EQ(faulted.kind, c.kind) << c.name;
    EXPECT_EQ(faulted.bytes, c.reply) << c.name;
    EXPECT_EQ(injector.counts().trickled, c.kind == FaultKind::trickle ? 1u : 0u) << c.name;
  }
}

TEST(SimFaultInjection, NoRatesLeaveRepliesUntouched) {
  // Value-initialised rates are all zero, so no reply is touched.
  FaultInjector injector({}, 1);
  for (int reply = 0; reply < 100; ++reply) EXPECT_EQ(injector.apply(status_reply()).kind, FaultKind::none);
}

}  // namespace
}  // namespace sim
