// weighunit-sim: the simulated weighing unit at the far end of the console's
// serial line. See sim/README.md.
#include <csignal>
#include <memory>
#include <cstdio>
#include <string_view>
#include <vector>

#include "control_channel.h"
#include "fault_injection.h"
#include "line_endpoint.h"
#include "options.h"
#include "tcp_listener.h"
#include "trace.h"
#include "unit_server.h"
#include "weighing_unit.h"

namespace {

// Set by the signal handler and read by the server loop. sig_atomic_t makes the write from the
// handler well defined.
volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

// SIGINT and SIGTERM are blocked except while the loop waits, so a stop
// request always ends the wait at once. Returns the mask for the wait.
sigset_t install_stop_signals() {
  // sa_flags stays 0, so a blocking call that a stop signal interrupts fails with EINTR and is not
  // restarted.
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // With SIGPIPE ignored, a write to a closed pipe or TCP peer fails with EPIPE instead of ending
  // the process.
  std::signal(SIGPIPE, SIG_IGN);

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigset_t wait_mask;
  // The mask in force before this call is saved in wait_mask while SIGINT and SIGTERM become
  // blocked.
  sigprocmask(SIG_BLOCK, &stop_signals, &wait_mask);
  // The mask returned is the earlier mask with the two stop signals taken out, so they can be
  // delivered during the wait.
  sigdelset(&wait_mask, SIGINT);
  sigdelset(&wait_mask, SIGTERM);
  return wait_mask;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped, so the parser only sees the options.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const sim::ParsedOptions parsed = sim::parse_options(arguments);
  if (!parsed.options) {
    std::fprintf(stderr, "weighunit-sim: %s\n%s", parsed.error.c_str(), sim::usage_text().c_str());
    // Exit code 2 means a usage error. Failures to open files or the line later return 1.
    return 2;
  }
  const sim::SimOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(sim::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    // A default-constructed SimOptions supplies the default protocol version shown here.
    std::printf("weighunit-sim %s (unit protocol version %u by default)\n", sim::kSimulatorVersion,
                static_cast<unsigned>(sim::SimOptions{}.protocol_version));
    return 0;
  }
  // The signals are installed before anything is opened, so a stop that arrives during start-up
  // stays pending until the wait.
  const sigset_t wait_mask = install_stop_signals();

  sim::TraceWriter trace;
  // Tracing is optional. A path that cannot be written ends the program before any line is opened.
  if (!options.trace_path.empty() && !trace.open(options.trace_path)) {
    std::fprintf(stderr, "weighunit-sim: cannot write the trace file %s\n", options.trace_path.c_str());
    return 1;
  }
  std::string error;
  std::unique_ptr<sim::LineEndpoint> line;
  std::unique_ptr<sim::TcpListener> listener;
  // parse_options has already made sure that exactly one of the three line kinds is set. The
  // pseudo-terminal is the fallback branch.
  if (!options.tcp_listen.empty())
    listener = sim::TcpListener::open(options.tcp_listen, error);
  else if (!options.device_path.empty())
    line = sim::LineEndpoint::open_device(options.device_path, error);
  else
    line = sim::LineEndpoint::open_pseudo_terminal(options.link_path, error);
  if (!line && !listener) {
    std::fprintf(stderr, "weighunit-sim: %s\n", error.c_str());
    return 1;
  }
  sim::ControlChannel control;
  if (!options.control_path.empty() && !control.open(options.control_path, error)) {
    std::fprintf(stderr, "weighunit-sim: %s\n", error.c_str());
    return 1;
  }

  sim::UnitConfig config;
  config.protocol_version = options.protocol_version;
  config.pack_interval = options.pack_interval;
  config.pack_weights = options.pack_weights;
  config.seed = options.seed;
  config.production = options.production;
  config.pack_after_report = options.pack_after_report;
  config.calibration_wait_ms = options.calibration_wait_ms;
  config.write_ack_byte = options.write_ack_byte;
  config.trickle_ms = options.trickle_ms;
  sim::WeighingUnit unit(config);
  sim::FaultInjector faults(options.fault_rates, options.seed);
  // With TCP there is no fixed line descriptor, so -1 is passed and serve_tcp supplies the
  // connections.
  sim::UnitServer server(unit, line ? line->fd() : -1, options.control_path.empty() ? nullptr : &control, trace,
                         faults, options.baud_pace);
  if (listener) server.serve_tcp(*listener);

  // The ready line gives the path the console must open. It is flushed because stdout is fully
  // buffered when it is a pipe, and a waiting reader would not see it otherwise.
  std::printf("weighunit-sim ready %s\n", (line ? line->path() : listener->path()).c_str());
  std::fflush(stdout);
  // Returns only after stop_requested has been set by SIGINT or SIGTERM.
  server.run(stop_requested, &wait_mask);

  // The totals are printed to stderr after the loop ends, so stdout carries only the ready line.
  const sim::LineCounts& counts = server.counts();
  std::fprintf(stderr, "weighunit-sim faults: %s\n", sim::describe_fault_counts(faults.counts()).c_str());
  std::fprintf(stderr, "weighunit-sim line: frames=%llu skipped=%llu control=%llu control-errors=%llu\n",
               static_cast<unsigned long long>(counts.frames_received),
               static_cast<unsigned long long>(counts.bytes_skipped),
               static_cast<unsigned long long>(counts.control_lines),
               static_cast<unsigned long long>(counts.control_errors));
  return 0;
}
