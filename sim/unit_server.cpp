/*
 * Runs the simulated unit's side of the line. One loop waits with ppoll on the line, the control
 * channel and, when serving TCP, the listener. It then moves due received bytes through the frame
 * parser into the weighing unit, passes each reply through the fault injector and the trace into
 * the send queue, and writes whatever is due. All timing is nanoseconds since construction, and
 * the unit is advanced in milliseconds on every pass, so the machine keeps moving between frames.
 * In TCP mode the server owns line_fd_ and replaces or closes it as connections come and go; on a
 * device line a hang-up only pauses the line.
 */
#include "unit_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "control_commands.h"

namespace sim {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
// One tick caps every poll wait, so the unit advances at least every 10 ms even with no traffic on
// any descriptor.
constexpr int64_t kMachineTickNs = 10 * kNsPerMs;
// After a bare hang-up on a device line, the line is left out of the poll set and not written for
// this long, since a lasting POLLHUP would otherwise end every wait at once.
constexpr int64_t kHangUpPauseNs = 50 * kNsPerMs;
// A console that stops reading must not make the unit hoard replies.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

// The steady clock keeps simulated time from jumping when the wall clock is set.
int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// baud_pace only chooses between kByteTimeNs and zero as the byte time given to both queues;
// start_ns_ is taken last so now_ns() starts near zero.
UnitServer::UnitServer(WeighingUnit& unit, int line_fd, ControlChannel* control, TraceWriter& trace,
                       FaultInjector& faults, bool baud_pace)
    : unit_(unit),
      line_fd_(line_fd),
      control_(control),
      trace_(trace),
      faults_(faults),
      received_(baud_pace ? kByteTimeNs : 0, PacedQueue::Direction::receive),
      to_send_(baud_pace ? kByteTimeNs : 0, PacedQueue::Direction::transmit),
      start_ns_(steady_ns()) {}

UnitServer::~UnitServer() {
  // Only a descriptor the server accepted itself is closed here; a line fd passed to the
  // constructor is left to its caller.
  if (listener_ != nullptr && line_fd_ >= 0) close(line_fd_);
}

void UnitServer::serve_tcp(const TcpListener& listener) {
  listener_ = &listener;
  // The constructor's descriptor is forgotten, not closed, so there is no line until the listener
  // yields a connection.
  line_fd_ = -1;
}

void UnitServer::take_connection() {
  const int connection = listener_->accept_connection();
  // A failed accept keeps the present connection; a successful one replaces it, and its queued
  // bytes in both directions go with it.
  if (connection < 0) return;
  if (line_fd_ >= 0) drop_connection("replaced");
  line_fd_ = connection;
  trace_.report("CONNECT");
}

// What was on its way in either direction goes with the connection, as it
// does when a device server loses its network side.
void UnitServer::drop_connection(const char* why) {
  // With no open connection nothing is closed or traced, so a second drop in a row is silent.
  if (line_fd_ < 0) return;
  close(line_fd_);
  line_fd_ = -1;
  received_.drop_front(received_.size());
  to_send_.drop_front(to_send_.size());
  trace_.report(std::string("DISCONNECT ") + why);
}

int64_t UnitServer::now_ns() const { return steady_ns() - start_ns_; }

void UnitServer::run(const volatile std::sig_atomic_t& stop_requested, const sigset_t* poll_mask) {
  while (stop_requested == 0) {
    int64_t now = now_ns();
    // Giving ppoll an fd of -1 makes it ignore that entry, so a closed or pausing line simply
    // drops out of the wait.
    const bool line_usable = now >= line_quiet_until_ns_;
    // POLLOUT is asked for only when bytes are already due; a writable line would otherwise end
    // every wait at once.
    const bool send_now = !to_send_.peek_due(now).empty();

    std::array<pollfd, 3> fds{};
    fds[0] = pollfd{line_usable ? line_fd_ : -1, static_cast<short>(POLLIN | (send_now ? POLLOUT : 0)), 0};
    fds[1] = pollfd{control_ != nullptr ? control_->fd() : -1, POLLIN, 0};
    fds[2] = pollfd{listener_ != nullptr ? listener_->fd() : -1, POLLIN, 0};
    // Due bytes on a usable line cap the wait at one tick, since POLLOUT may end it at once;
    // otherwise the nearest queue, parser or tick deadline decides.
    const int64_t wait_ns = send_now && line_usable ? kMachineTickNs : wait_limit_ns(now);
    // Example: 10 ms is 10,000,000 ns, giving 0 seconds and 10,000,000 nanoseconds.
    const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                           static_cast<long>(wait_ns % 1'000'000'000)};
    // With poll_mask, stop signals arrive only during this wait; EINTR leaves ready at -1, so no
    // revents are read and the loop test sees the stop flag.
    const int ready = ppoll(fds.data(), fds.size(), &timeout, poll_mask);
    if (ready < 0 && errno != EINTR) {
      std::perror("weighunit-sim: poll");
      return;
    }
    // The wait can last up to a tick, so time is read again before anything is stamped.
    now = now_ns();
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) read_line(now);
    // A hang-up with data still readable is left to read_line, which sees end of file on TCP; only
    // a bare hang-up or error is handled here.
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
      if (listener_ != nullptr)
        drop_connection("lost");
      else
        line_quiet_until_ns_ = now + kHangUpPauseNs;
    }
    if (ready > 0 && (fds[2].revents & POLLIN) != 0) take_connection();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) read_control(now);
    // Parsing, advancing and writing run on every pass, woken or not, so paced bytes and stalled
    // input are dealt with when their deadlines end the wait.
    parse_received(now);
    unit_.advance(now / kNsPerMs);
    write_line(now);
  }
}

int64_t UnitServer::wait_limit_ns(int64_t now) const {
  int64_t limit = now + kMachineTickNs;
  if (const auto due = received_.next_due_ns()) limit = std::min(limit, *due);
  if (const auto due = to_send_.next_due_ns()) limit = std::min(limit, *due);
  // The stall deadline is in milliseconds; one more millisecond makes the wait end after it, not
  // at it. Example: now 0, received bytes due at 3 ms, stall at 1 ms gives min(10, 3, 2) ms = 2
  // ms.
  if (const auto stall = parser_.stall_deadline_ms()) limit = std::min(limit, (*stall + 1) * kNsPerMs);
  // A deadline already passed gives a zero wait rather than a negative timeout.
  return std::max<int64_t>(0, limit - now);
}

void UnitServer::read_line(int64_t now) {
  std::array<uint8_t, 4096> buffer{};
  // At most 16 reads of 4096 bytes per call, so a flooding console cannot hold the loop; the rest
  // waits for the next poll.
  for (int round = 0; round < 16; ++round) {
    const ssize_t count = read(line_fd_, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    // The console's end of a TCP connection closed (or reset it).
    if (listener_ != nullptr && (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)))
      drop_connection("by the console");
    if (count <= 0) return;
    // Each chunk is stamped with its arrival time; the queue decides when its bytes become due.
    received_.push(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(count)), now);
  }
}

void UnitServer::read_control(int64_t now) {
  for (const std::string& line : control_->read_lines()) {
    ++counts_.control_lines;
    // "tcp-drop" is special only when serving TCP; otherwise it goes to apply_control_line like
    // any other line.
    if (line == "tcp-drop" && listener_ != nullptr) {
      trace_.control(line);
      drop_connection("on the control line");
      continue;
    }
    const ControlResult result = apply_control_line(unit_, line, now / kNsPerMs);
    if (result.ok) {
      trace_.control(line);
      if (!result.report.empty()) trace_.report(result.report);
      continue;
    }
    // A rejected line is counted and printed to stderr but not traced.
    ++counts_.control_errors;
    std::fprintf(stderr, "weighunit-sim: control line \"%s\" ignored: %s\n", line.c_str(),
                 result.error.c_str());
  }
}

void UnitServer::parse_received(int64_t now) {
  std::vector<RawFrame> frames;
  const std::vector<uint8_t> due = received_.take_due(now);
  parser_.feed(due, now / kNsPerMs, frames);
  // expire runs on every pass, with or without new bytes, so input that has stalled is handled
  // without further traffic.
  parser_.expire(now / kNsPerMs, frames);
  for (const RawFrame& frame : frames) handle_frame(frame, now);
}

void UnitServer::handle_frame(const RawFrame& frame, int64_t now) {
  const int64_t now_ms = now / kNsPerMs;
  switch (frame.kind) {
    case FrameKind::skipped:
      // Skipped bytes are counted and traced but never answered.
      counts_.bytes_skipped += frame.bytes.size();
      trace_.skipped(frame.bytes);
      return;
    case FrameKind::command:
      ++counts_.frames_received;
      trace_.received(frame.bytes);
      // Advancing first makes the reply reflect the machine at the frame's arrival, not at the
      // last pass.
      unit_.advance(now_ms);
      queue_reply(unit_.on_command(decode_command_frame(frame.bytes), now_ms), now);
      return;
    case FrameKind::block:
      ++counts_.frames_received;
      trace_.received(frame.bytes);
      unit_.advance(now_ms);
      queue_reply(unit_.on_block(decode_block_frame(frame.bytes), now_ms), now);
      return;
  }
}

void UnitServer::queue_reply(std::vector<uint8_t> reply, int64_t now) {
  if (reply.empty()) return;
  FaultedReply faulted = faults_.apply(std::move(reply));
  // The fault is traced even when it swallows the whole reply; sent then records the bytes after
  // the fault.
  if (faulted.kind != FaultKind::none) trace_.fault(faulted.kind);
  if (faulted.bytes.empty()) return;
  trace_.sent(faulted.bytes);
  // Over the 64 KiB cap the whole backlog is dropped, not the new reply. Example: 65,000 bytes
  // queued plus a 600-byte reply exceeds 65,536, so the queue is emptied and the reply queued
  // alone.
  if (to_send_.size() + faulted.bytes.size() > kMaxQueuedBytes) to_send_.drop_front(to_send_.size());
  const bool trickle_fault = faulted.kind == FaultKind::trickle;
  if (!trickle_fault && !unit_.trickles(faulted.bytes)) {
    to_send_.push(faulted.bytes, now);
    return;
  }
  // The unit's own trickle gap wins over the fault's. Each byte is stamped i gaps later: with 5
  // ms, three bytes at now, now+5 ms and now+10 ms.
  const int64_t gap_ms = unit_.trickles(faulted.bytes) ? unit_.state().trickle_ms : kTrickleFaultGapMs;
  const int64_t gap_ns = gap_ms * kNsPerMs;
  for (std::size_t i = 0; i < faulted.bytes.size(); ++i)
    to_send_.push(std::span<const uint8_t>(&faulted.bytes[i], 1), now + static_cast<int64_t>(i) * gap_ns);
}

void UnitServer::write_line(int64_t now) {
  if (now < line_quiet_until_ns_) return;
  // Peek, then drop only what write() took, so a partial write leaves the rest at the front for
  // the next pass.
  const std::vector<uint8_t> due = to_send_.peek_due(now);
  if (due.empty()) return;
  if (line_fd_ < 0) {
    // No console connected: what the unit would send is lost on the way.
    to_send_.drop_front(to_send_.size());
    return;
  }
  const ssize_t written = write(line_fd_, due.data(), due.size());
  if (written > 0) to_send_.drop_front(static_cast<std::size_t>(written));
  // EAGAIN and EINTR keep the bytes for another try; other errors end only a TCP connection.
  if (written < 0 && listener_ != nullptr && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    drop_connection("lost");
}

}  // namespace sim
