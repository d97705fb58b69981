/*
 * Starts the simulator as a child process in a temporary directory and takes its first stdout line
 * as the ready signal. After that, a test talks to it over a raw serial line, steers it through
 * the control file, and reads back its trace and stderr. The line is either the link opened by
 * connect or a descriptor handed in with use_line, and send, receive and the exchange helpers all
 * use whichever one is current. stop ends the child once and keeps its status and stderr. The free
 * functions build and check the seven-byte command frames and the 134-byte block frames.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace sim_test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero, so poll gets 0 (return at once) rather than a negative value, which would mean
// waiting forever.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// The condition is checked before the deadline, so it runs at least once even with a zero
// time-out; between checks the thread sleeps 5 ms.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

SimProcess::SimProcess(const std::vector<std::string>& extra_arguments, const std::string& device_path)
    : link_path_(directory_.file("link")),
      trace_path_(directory_.file("trace")),
      control_path_(directory_.file("control")),
      stderr_path_(directory_.file("stderr")) {
  std::vector<std::string> arguments{ZELO_SIM_BINARY, "--trace", trace_path_, "--control", control_path_};
  if (device_path.empty()) {
    arguments.insert(arguments.end(), {"--link", link_path_});
  } else {
    arguments.insert(arguments.end(), {"--device", device_path});
    // With a device, link_path_ names that device, so connect opens it instead of the link.
    link_path_ = device_path;
  }
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());

  // argv points into the strings in arguments, which stay alive until execv.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::array<int, 2> out{};
  // On failure pid_ stays -1, so started() is false and the destructor stops nothing.
  if (pipe2(out.data(), O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // In the child, stdout goes to the pipe and stderr to the file that stop reads. The pipe ends
    // are O_CLOEXEC, so exec closes them while the dup2'd stdout stays open.
    dup2(out[1], STDOUT_FILENO);
    const int error_fd = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(error_fd, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops its write end so that read returns 0 once the child exits, ending the loop
  // early.
  close(out[1]);
  stdout_fd_ = out[0];

  // The ready line, within a generous time.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::string text;
  // Reads until a newline, the pipe's end or 10 s; text after the first newline is dropped, and
  // with no newline ready_line_ stays empty.
  while (text.find('\n') == std::string::npos) {
    pollfd fd{stdout_fd_, POLLIN, 0};
    if (poll(&fd, 1, remaining_ms(deadline)) <= 0) break;
    std::array<char, 256> buffer{};
    const ssize_t count = read(stdout_fd_, buffer.data(), buffer.size());
    if (count <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  if (const auto end = text.find('\n'); end != std::string::npos) ready_line_ = text.substr(0, end);
}

SimProcess::~SimProcess() {
  if (pid_ > 0) stop();
  disconnect();
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

void SimProcess::connect() {
  disconnect();
  // O_NONBLOCK keeps writes from blocking; send retries on EAGAIN and receive polls first.
  line_fd_ = open(link_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line_fd_ < 0) return;
  termios settings{};
  tcgetattr(line_fd_, &settings);
  // Raw mode passes frame bytes unchanged: no echo, no line buffering, no translation.
  cfmakeraw(&settings);
  tcsetattr(line_fd_, TCSANOW, &settings);
}

void SimProcess::disconnect() {
  // A use_line descriptor belongs to the test and is not closed here; the reset makes the next
  // connect own its descriptor.
  if (line_fd_ >= 0 && owns_line_) close(line_fd_);
  line_fd_ = -1;
  owns_line_ = true;
}

void SimProcess::use_line(int fd) {
  disconnect();
  line_fd_ = fd;
  owns_line_ = false;
}

void SimProcess::send(const std::vector<uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // EAGAIN and EINTR retry the unsent rest; any other error drops it silently.
    const ssize_t count = write(line_fd_, bytes.data() + sent, bytes.size() - sent);
    if (count > 0)
      sent += static_cast<std::size_t>(count);
    else if (count < 0 && errno != EAGAIN && errno != EINTR)
      return;
  }
}

std::vector<uint8_t> SimProcess::send_command(uint8_t command, uint8_t b, uint8_t c, uint16_t d) {
  auto frame = command_frame(command, b, c, d);
  send(frame);
  return frame;
}

std::vector<uint8_t> SimProcess::receive(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<uint8_t> bytes;
  const auto deadline = Clock::now() + timeout;
  // At most the missing count is read, so no later bytes are consumed; on time-out the shorter
  // vector is returned.
  while (bytes.size() < count) {
    pollfd fd{line_fd_, POLLIN, 0};
    if (poll(&fd, 1, remaining_ms(deadline)) <= 0) break;
    std::array<uint8_t, 512> buffer{};
    const ssize_t got = read(line_fd_, buffer.data(), std::min(buffer.size(), count - bytes.size()));
    if (got > 0) bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
  return bytes;
}

std::vector<uint8_t> SimProcess::receive_for(std::chrono::milliseconds period) {
  // SIZE_MAX never fills, so this reads until the period runs out.
  return receive(SIZE_MAX, period);
}

std::vector<uint8_t> SimProcess::exchange_block(uint8_t command, uint8_t b, uint8_t c, uint16_t d) {
  send_command(command, b, c, d);
  return receive(134);
}

std::vector<uint8_t> SimProcess::status_page(uint8_t page) {
  const auto reply = exchange_block(1, page);
  if (reply.size() != 134) return {};
  // Bytes 4..131 are the data, after the 4-byte header and before the 2-byte checksum.
  return std::vector<uint8_t>(reply.begin() + 4, reply.begin() + 132);
}

void SimProcess::control(const std::string& line) {
  std::ofstream fifo(control_path_);
  fifo << line << '\n';
}

std::vector<std::string> SimProcess::trace_lines() const {
  std::vector<std::string> lines;
  std::istringstream text(test_support::ReadFileText(trace_path_));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool SimProcess::wait_for_trace(const std::string& line) {
  return wait_until([&] {
    for (const auto& traced : trace_lines())
      if (traced == line) return true;
    return false;
  });
}

int SimProcess::stop() {
  // Once stopped, the kept status is returned, or -1 if the child never started.
  if (pid_ <= 0) return wait_status_;
  kill(pid_, SIGTERM);
  // stderr is read only after the child has exited, so it is complete.
  waitpid(pid_, &wait_status_, 0);
  pid_ = -1;
  stderr_text_ = test_support::ReadFileText(stderr_path_);
  return wait_status_;
}

std::vector<uint8_t> command_frame(uint8_t command, uint8_t b, uint8_t c, uint16_t d) {
  // Example: command 1 with b 2 sums 49 + 1 + 2 = 52, so the seventh byte is 52.
  std::vector<uint8_t> frame{
      '1', command, b, c, static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d & 0xFF)};
  unsigned sum = 0;
  for (const uint8_t byte : frame) sum += byte;
  frame.push_back(static_cast<uint8_t>(sum & 0xFF));
  return frame;
}

std::vector<uint8_t> block_frame(uint8_t type, uint16_t number, const std::vector<uint8_t>& data) {
  // Data past 128 bytes is cut off, and shorter data is padded with zeros.
  std::vector<uint8_t> frame(134, 0);
  frame[0] = '2';
  frame[1] = type;
  frame[2] = static_cast<uint8_t>(number >> 8);
  frame[3] = static_cast<uint8_t>(number & 0xFF);
  for (std::size_t i = 0; i < data.size() && i < 128; ++i) frame[4 + i] = data[i];
  unsigned sum = 0;
  // The checksum is the 66 big-endian words of bytes 0..131 summed, keeping the low 16 bits,
  // stored big-endian in bytes 132 and 133.
  for (std::size_t i = 0; i < 132; i += 2) sum += word_at(frame, i);
  frame[132] = static_cast<uint8_t>((sum >> 8) & 0xFF);
  frame[133] = static_cast<uint8_t>(sum & 0xFF);
  return frame;
}

bool block_checksum_ok(const std::vector<uint8_t>& reply) {
  if (reply.size() != 134) return false;
  unsigned sum = 0;
  for (std::size_t i = 0; i < 132; i += 2) sum += word_at(reply, i);
  return (sum & 0xFFFF) == word_at(reply, 132);
}

uint16_t word_at(const std::vector<uint8_t>& data, std::size_t offset) {
  return static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
}

}  // namespace sim_test
