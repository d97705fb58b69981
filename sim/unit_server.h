// The unit's main loop: waits on the line and the control channel, feeds the
// received bytes (paced, with --baud-pace) to the frame parser, lets the
// weighing unit answer each frame, passes the reply through the fault
// injector and the trace, and sends it (paced, with --baud-pace). Between
// frames the simulated machine keeps running.
#pragma once

#include <csignal>
#include <cstdint>
#include <vector>

#include "control_channel.h"
#include "fault_injection.h"
#include "frame_parser.h"
#include "line_pacing.h"
#include "tcp_listener.h"
#include "trace.h"
#include "weighing_unit.h"

namespace sim {

struct LineCounts {
  uint64_t frames_received = 0;
  uint64_t bytes_skipped = 0;
  uint64_t control_lines = 0;
  uint64_t control_errors = 0;
};

class UnitServer {
 public:
  UnitServer(WeighingUnit& unit, int line_fd, ControlChannel* control, TraceWriter& trace,
             FaultInjector& faults, bool baud_pace);
  ~UnitServer();
  UnitServer(const UnitServer&) = delete;
  UnitServer& operator=(const UnitServer&) = delete;

  // Serves the line over TCP instead: the line is whichever connection the
  // listener took last, and none between connections. The control line
  // "tcp-drop" closes the present one, as a network fault would.
  void serve_tcp(const TcpListener& listener);

  // Runs until stop_requested is set. poll_mask is the signal mask during
  // the wait, so that the stop signals are only taken there.
  void run(const volatile std::sig_atomic_t& stop_requested, const sigset_t* poll_mask);

  const LineCounts& counts() const { return counts_; }

 private:
  int64_t now_ns() const;
  void read_line(int64_t now_ns);
  void read_control(int64_t now_ns);
  void parse_received(int64_t now_ns);
  void handle_frame(const RawFrame& frame, int64_t now_ns);
  void queue_reply(std::vector<uint8_t> reply, int64_t now_ns);
  void write_line(int64_t now_ns);
  int64_t wait_limit_ns(int64_t now_ns) const;
  void take_connection();
  void drop_connection(const char* why);

  WeighingUnit& unit_;
  int line_fd_ = -1;
  const TcpListener* listener_ = nullptr;  // serving TCP: line_fd_ is its connection
  ControlChannel* control_ = nullptr;
  TraceWriter& trace_;
  FaultInjector& faults_;
  FrameParser parser_{};
  PacedQueue received_;
  PacedQueue to_send_;
  int64_t start_ns_ = 0;
  int64_t line_quiet_until_ns_ = 0;  // after a hang-up, the line is left alone for a moment
  LineCounts counts_{};
};

}  // namespace sim
