// The real weighunit-sim on a pseudo-terminal, talked to as the console does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"

namespace sim_test {
namespace {

using namespace std::chrono_literals;

// Upper-case hex pairs separated by spaces, e.g. {0x31, 0x0A} gives "31 0A", the form the trace
// lines use; comparing such strings prints readable bytes on a failure.
std::string hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Reads the form hex writes, two digits every three characters; the i + 1 < size test stops before
// a trailing lone digit.
std::vector<uint8_t> bytes_of(const std::string& hex_text) {
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex_text.size(); i += 3)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex_text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// rfind from position 0 can match only at the start, so this keeps the lines that begin with
// prefix.
std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// lstat does not follow symbolic links, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Every run must end with exit status 0: a sanitizer report or a crash fails
// the test that caused it.
void expect_clean_exit(SimProcess& process) {
  // stop returns the wait status, and the process's stderr goes into the failure message.
  const int status = process.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n"
                                                             << process.stderr_text();
}

class SimBinary : public ::testing::Test {
 protected:
  // A second start in the same test first stops the running process and checks its exit; the
  // default arguments switch production off.
  void start(const std::vector<std::string>& arguments = {"--production", "off"}) {
    if (sim) expect_clean_exit(*sim);
    sim = std::make_unique<SimProcess>(arguments);
    ASSERT_TRUE(sim->started());
    // ASSERT_TRUE returns from start on failure, so connect runs only on a started process.
    sim->connect();
  }

  // Any process still held at the end of a test must exit with status 0 as well.
  void TearDown() override {
    if (sim) expect_clean_exit(*sim);
  }

  std::unique_ptr<SimProcess> sim;
};

TEST_F(SimBinary, AnnouncesItselfOnceTheLinkExists) {
  start();
  // The ready line names the link path, and the link exists on disk by the time it is read.
  EXPECT_EQ(sim->ready_line(), "weighunit-sim ready " + sim->link_path());
  EXPECT_TRUE(exists(sim->link_path()));
}

TEST_F(SimBinary, AnswersAPollWithTheExactStatusBlock) {
  start();
  // A fresh unit with production off: machine switched on, lanes A and B,
  // no faults, waiting for its program, protocol 3, every bucket waiting
  // for a program.
  std::vector<uint8_t> expected{0x32, 0x03, 0x00, 0x00, 0x00, 0x43, 0x40, 0x80, 0x00, 0x03};
  // The first resize fills bytes 10 to 25 with 0x02; the second pads with zeros up to the checksum
  // at 132.
  expected.resize(26, 0x02);
  expected.resize(132, 0x00);
  expected.push_back(0x82);
  expected.push_back(0xD9);
  // Comparing hex text shows which byte differs when the block does not match.
  EXPECT_EQ(hex(sim->exchange_block(1, 0)), hex(expected));
}

TEST_F(SimBinary, EveryPageComesBackAsAStatusBlockOfThatPage) {
  start({"--protocol-version", "2"});
  // Pages are asked for in a mixed order with repeats, and each reply must carry the page asked
  // for in its number word.
  for (uint8_t page : {0, 1, 2, 1, 0}) {
    const auto reply = sim->exchange_block(1, page);
    ASSERT_EQ(reply.size(), 134u);
    EXPECT_EQ(reply[0], '2');
    EXPECT_EQ(reply[1], 3);
    EXPECT_EQ(word_at(reply, 2), page);
    EXPECT_TRUE(block_checksum_ok(reply));
    // Data starts at frame byte 4, so the version is the word at data offset 4.
    EXPECT_EQ(word_at(reply, 4 + 4), 2) << "protocol version word";
  }
}

TEST_F(SimBinary, TakesAProgramAfterCommand9AndShowsItsSetWeight) {
  start();
  // Command 9 is answered with the single byte 0xA5 before the program block is sent.
  sim->send_command(9);
  EXPECT_EQ(sim->receive(1), std::vector<uint8_t>{0xA5});
  std::vector<uint8_t> program(128, 0);
  // The set weight is the big-endian word in the first two program bytes: 0x04E2 is 1250.
  program[0] = 0x04;  // 1250 g
  program[1] = 0xE2;
  sim->send(block_frame(1, 0, program));
  const auto reply = sim->receive(134);
  ASSERT_TRUE(block_checksum_ok(reply));
  // The program block is answered with a status block, type 3.
  EXPECT_EQ(reply[1], 3);

  const auto page = sim->status_page(0);
  ASSERT_EQ(page.size(), 128u);
  // status_page offsets count within the 128 data bytes, so 76 is the data offset of the set
  // weight.
  EXPECT_EQ(word_at(page, 76), 1250);
  EXPECT_EQ(page[3] & 0x80, 0) << "no longer asking for the program";
}

TEST_F(SimBinary, AcknowledgesAWrittenValueInByte23) {
  start();
  // Command 17 writes the value 12; data byte 23 of the reply, frame byte 27, echoes the command
  // number, and word 70 of page 0 then holds the value.
  const auto reply = sim->exchange_block(17, 1, 0, 12);
  ASSERT_TRUE(block_checksum_ok(reply));
  EXPECT_EQ(reply[4 + 23], 17);
  const auto page = sim->status_page(0);
  EXPECT_EQ(word_at(page, 70), 12);
}

TEST_F(SimBinary, TracesEveryFrameAndSkippedByte) {
  start();
  // 'x' is 0x78, which the trace shows as a skipped byte.
  sim->send({'x'});
  // Waiting for the SKIP line before polling keeps it first in the trace.
  ASSERT_TRUE(sim->wait_for_trace("SKIP 78"));
  const auto poll = sim->send_command(1, 0);
  const auto reply = sim->receive(134);
  sim->send_command(9);
  sim->receive(1);
  ASSERT_TRUE(sim->wait_for_trace("TX A5"));
  // Each received frame is traced as RX and each reply as TX, in the order they happen; the
  // command 9 frame's checksum is 0x31 + 0x09 = 0x3A.
  EXPECT_EQ(sim->trace_lines(), (std::vector<std::string>{"SKIP 78", "RX " + hex(poll), "TX " + hex(reply),
                                                          "RX 31 09 00 00 00 00 3A", "TX A5"}));
  EXPECT_EQ(hex(poll), "31 01 00 00 00 00 32");
}

TEST_F(SimBinary, SkipsBrokenFramesAndNoiseAndKeepsAnswering) {
  start();
  auto bad_checksum = command_frame(1, 0);
  // XOR with 0x5A changes the checksum byte; the broken block below has one data byte flipped
  // instead.
  bad_checksum[6] ^= 0x5A;
  auto broken_block = block_frame(1, 0, std::vector<uint8_t>(128, 0x11));
  broken_block[100] ^= 0x01;
  sim->send(bad_checksum);
  sim->send(broken_block);
  // Only three of a command frame's seven bytes; the noise sent next fills the rest.
  sim->send({'1', 0x01, 0x00});  // a frame cut off
  // A fixed-seed linear congruential generator makes the same 10000 bytes, 20 chunks of 500, on
  // every run, using the top byte of each state.
  uint32_t seed = 99;
  for (int chunk = 0; chunk < 20; ++chunk) {
    std::vector<uint8_t> noise(500);
    for (auto& byte : noise) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(seed >> 24);
    }
    sim->send(noise);
  }
  // Whatever the noise started is given up after a stall; a frame that
  // happened to be valid inside the noise may have been answered.
  std::this_thread::sleep_for(300ms);
  // Draining for 100 ms throws away any replies to frames found in the noise, so the next bytes
  // read belong to the page 1 poll.
  sim->receive_for(100ms);
  const auto reply = sim->exchange_block(1, 1);
  ASSERT_TRUE(block_checksum_ok(reply));
  // Byte 3 is the low byte of the number word, which holds the page asked for.
  EXPECT_EQ(reply[3], 1);
  EXPECT_FALSE(lines_starting(sim->trace_lines(), "SKIP ").empty());
}

// Every reply of a run with one fault kind at rate 1, as received.
struct FaultCase {
  // The option set to 1, the fault name the trace must show, and the count the stderr report must
  // contain.
  const char* option;
  const char* trace_name;
  const char* count;
};

TEST_F(SimBinary, EachFaultKindChangesEveryReplyAsAgreed) {
  // The noise case has no trace name, since each of its replies may be traced as either noise or
  // garbage.
  const std::vector<FaultCase> cases{
      {"--drop-rate", "drop", "drop=3"},
      {"--corrupt-rate", "corrupt", "corrupt=3"},
      {"--short-rate", "short", "short=3"},
      {"--noise-rate", "", "noise=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // Each case starts a new process, which start checks and replaces; seed 5 makes each run draw
    // the same way.
    start({"--production", "off", c.option, "1", "--seed", "5"});
    for (int poll = 1; poll <= 3; ++poll) {
      sim->send_command(1, 0);
      // Waits until this poll's FAULT line is traced and, unless replies are dropped, its TX line
      // too, which holds the bytes as sent after the fault.
      ASSERT_TRUE(wait_until([&] {
        return lines_starting(sim->trace_lines(), "FAULT ").size() == size_t(poll) &&
               (std::string(c.option) == "--drop-rate" ||
                lines_starting(sim->trace_lines(), "TX ").size() == size_t(poll));
      }));
      const auto faults = lines_starting(sim->trace_lines(), "FAULT ");
      if (*c.trace_name != 0) {
        EXPECT_EQ(faults.back(), std::string("FAULT ") + c.trace_name);
      }
      if (std::string(c.option) == "--drop-rate") {
        EXPECT_TRUE(sim->receive_for(200ms).empty());
        continue;
      }
      const auto sent = bytes_of(lines_starting(sim->trace_lines(), "TX ").back().substr(3));
      // The bytes on the line match the TX trace exactly, and nothing more arrives within 50 ms.
      const auto received = sim->receive(sent.size());
      EXPECT_EQ(received, sent);
      EXPECT_TRUE(sim->receive_for(50ms).empty());
      if (faults.back() == "FAULT corrupt") {
        EXPECT_EQ(received.size(), 134u);
        EXPECT_FALSE(block_checksum_ok(received));
      } else if (faults.back() == "FAULT short") {
        // A short reply lacks just one byte of the 134.
        EXPECT_EQ(received.size(), 133u);
      } else if (faults.back() == "FAULT noise") {
        EXPECT_GT(received.size(), 134u);
        // Noise comes after an intact block, so its first 134 bytes still pass the checksum.
        EXPECT_TRUE(block_checksum_ok(std::vector<uint8_t>(received.begin(), received.begin() + 134)));
      } else {
        ASSERT_EQ(faults.back(), "FAULT garbage");
        EXPECT_NE(received[0], '2');
      }
    }
    // The fault summary reaches stderr once the process stops, with replies=3 for the three polls.
    sim->stop();
    EXPECT_NE(sim->stderr_text().find("weighunit-sim faults: replies=3 "), std::string::npos)
        << sim->stderr_text();
    EXPECT_NE(sim->stderr_text().find(c.count), std::string::npos) << sim->stderr_text();
  }
}

TEST_F(SimBinary, TheSameSeedRepeatsTheSameFaultsAndReportsThem) {
  const auto run = [&](const std::string& seed) {
    // Each of four kinds at 0.2, with the seed passed as text; the same seed twice must give the
    // same trace.
    start({"--production", "off", "--drop-rate", "0.2", "--corrupt-rate", "0.2", "--short-rate", "0.2",
           "--noise-rate", "0.2", "--seed", seed});
    for (int poll = 1; poll <= 30; ++poll) {
      // poll % 3 cycles through pages 1, 2 and 0.
      sim->send_command(1, static_cast<uint8_t>(poll % 3));
      // Waiting for each RX line keeps the polls apart, and the short drain takes whatever reply
      // came back.
      EXPECT_TRUE(
          wait_until([&] { return lines_starting(sim->trace_lines(), "RX ").size() == size_t(poll); }));
      sim->receive_for(10ms);
    }
    sim->stop();
    const auto lines = sim->trace_lines();
    const auto faults = lines_starting(lines, "FAULT ");
    std::map<std::string, int> by_kind;
    for (const auto& line : faults) ++by_kind[line.substr(6)];
    const std::string& report = sim->stderr_text();
    // The report's noise count includes the garbage replies, so it is compared with the noise and
    // garbage trace lines added together.
    EXPECT_NE(report.find("replies=30 drop=" + std::to_string(by_kind["drop"]) + " corrupt=" +
                          std::to_string(by_kind["corrupt"]) + " short=" + std::to_string(by_kind["short"]) +
                          " noise=" + std::to_string(by_kind["noise"] + by_kind["garbage"]) +
                          " garbage=" + std::to_string(by_kind["garbage"])),
              std::string::npos)
        << report;
    return lines;
  };
  const auto first = run("11");
  // Seed 11 must produce at least one fault, so the equality below compares runs that contain
  // faults.
  EXPECT_FALSE(lines_starting(first, "FAULT ").empty());
  // Both runs use seed 11, so every trace line, faults and bytes alike, must match.
  EXPECT_EQ(first, run("11"));
}

TEST_F(SimBinary, ControlLinesForceTheMachineState) {
  start({});  // production on: the control lines must still win
  sim->control("production off");
  sim->control("total 1234567");
  sim->control("deliver A 1005");
  sim->control("unit-error 3 13");
  sim->control("no-such-command 1");
  // The page is read only once the unit-error line has been traced.
  ASSERT_TRUE(sim->wait_for_trace("CONTROL unit-error 3 13"));
  const auto page = sim->status_page(0);
  ASSERT_EQ(page.size(), 128u);
  // The total is 32 bits over words 46 and 48, high word first: 1234567 set, plus the one pack
  // delivered, gives 1234568.
  EXPECT_EQ((uint32_t(word_at(page, 46)) << 16) | word_at(page, 48), 1234568u);
  // Word 50 counts that single lane A pack and word 54 holds its 1005 weight.
  EXPECT_EQ(word_at(page, 50), 1);
  EXPECT_EQ(word_at(page, 54), 1005);
  EXPECT_EQ(page[25], 3);
  EXPECT_EQ(page[27], 13);
  EXPECT_EQ(page[29], 1);
  sim->stop();
  // The unknown control line is only reported on stderr, checked after stop.
  EXPECT_NE(sim->stderr_text().find("\"no-such-command 1\" ignored"), std::string::npos)
      << sim->stderr_text();
}

TEST_F(SimBinary, ASilentUnitAnswersNothingUntilToldOtherwise) {
  start();
  sim->control("silent on");
  ASSERT_TRUE(sim->wait_for_trace("CONTROL silent on"));
  const auto poll = sim->send_command(1, 0);
  // The poll is traced as received, so the missing reply comes from the silent unit and not from a
  // lost frame.
  ASSERT_TRUE(sim->wait_for_trace("RX " + hex(poll)));
  EXPECT_TRUE(sim->receive_for(200ms).empty());
  sim->control("silent off");
  ASSERT_TRUE(sim->wait_for_trace("CONTROL silent off"));
  EXPECT_TRUE(block_checksum_ok(sim->exchange_block(1, 0)));
}

TEST_F(SimBinary, BaudPaceTakesAsLongAsARealLine) {
  start({"--production", "off", "--baud-pace"});
  const auto begin = std::chrono::steady_clock::now();
  // 141 bytes at 572916 ns is 80.8 ms; with one byte overlapping, 140 bytes give 80.2 ms, so 79 ms
  // leaves a small margin.
  const auto reply = sim->exchange_block(1, 0);
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(block_checksum_ok(reply));
  // 7 bytes in and 134 out at 0.573 ms a byte; the first reply byte may
  // start as the last frame byte ends.
  EXPECT_GE(elapsed, 79ms);
}

// A trickled settings block comes whole and unchanged, but one byte every
// 20 ms: after 300 ms no more than about fifteen of its 134 bytes are there.
TEST_F(SimBinary, ATrickledBlockComesWholeButSlowly) {
  start({"--production", "off", "--trickle-rate", "1"});
  sim->send_command(12);
  // At one byte every 20 ms, 300 ms hold about 15 bytes; the bound of 20 allows for timing slack,
  // and at least one byte must have come.
  const auto early = sim->receive_for(300ms);
  EXPECT_GE(early.size(), 1u);
  EXPECT_LE(early.size(), 20u);
  // The remaining bytes, about 2.4 s more at that pace, are awaited for up to 10 s.
  auto rest = sim->receive(134 - early.size(), 10000ms);
  std::vector<uint8_t> reply = early;
  reply.insert(reply.end(), rest.begin(), rest.end());
  ASSERT_EQ(reply.size(), 134u);
  EXPECT_TRUE(block_checksum_ok(reply));
  // Command 12 asks for the settings block, type 6 in the reply.
  EXPECT_EQ(reply[1], 6);
  // The status pages keep their pace.
  EXPECT_TRUE(block_checksum_ok(sim->exchange_block(1, 0)));
  sim->stop();
  const auto faults = lines_starting(sim->trace_lines(), "FAULT ");
  // Only the settings block is trickled; the status exchange after it is the second reply, without
  // a fault.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "FAULT trickle");
  EXPECT_NE(sim->stderr_text().find("replies=2 drop=0 corrupt=0 short=0 noise=0 garbage=0 trickle=1"),
            std::string::npos)
      << sim->stderr_text();
}

TEST_F(SimBinary, StaysUsableWhenTheConsoleClosesAndReopensTheLine) {
  start();
  ASSERT_TRUE(block_checksum_ok(sim->exchange_block(1, 0)));
  for (int restart = 0; restart < 3; ++restart) {
    // Each close and reopen of the console's end must leave the simulator answering the page 1
    // poll after it.
    sim->disconnect();
    std::this_thread::sleep_for(50ms);
    sim->connect();
    ASSERT_TRUE(block_checksum_ok(sim->exchange_block(1, 1))) << restart;
  }
}

TEST_F(SimBinary, EndsCleanlyOnSigtermAndRemovesItsLinkAndFifo) {
  start();
  const std::string link = sim->link_path();
  const std::string fifo = sim->control_path();
  EXPECT_TRUE(exists(fifo));
  // After the process exits with status 0, neither the link nor the control FIFO is left on disk.
  expect_clean_exit(*sim);
  EXPECT_FALSE(exists(link));
  EXPECT_FALSE(exists(fifo));
}

TEST_F(SimBinary, ServesASerialDevice) {
  // The test stands in for the console's end of a cable: the master of a
  // pseudo-terminal whose slave the simulator opens as its device.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::array<char, 128> name{};
  // ptsname_r writes the slave's path into the buffer, and the simulator is given that path as its
  // device.
  ASSERT_EQ(ptsname_r(master, name.data(), name.size()), 0);
  SimProcess device_sim({"--production", "off"}, name.data());
  ASSERT_TRUE(device_sim.started());
  EXPECT_EQ(device_sim.ready_line(), std::string("weighunit-sim ready ") + name.data());
  // The exchange below goes over the master descriptor handed to use_line.
  device_sim.use_line(master);
  const auto reply = device_sim.exchange_block(1, 2);
  EXPECT_TRUE(block_checksum_ok(reply));
  EXPECT_EQ(word_at(reply, 2), 2);
  expect_clean_exit(device_sim);
  // The master is closed only after the simulator has exited.
  close(master);
}

}  // namespace
}  // namespace sim_test
