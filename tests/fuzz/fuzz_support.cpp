/*
 * Sets up the world each fuzz target runs in and the helpers they share. StartConsoleEnvironment
 * makes drive C as a fresh temporary directory, once per process, names it in ZELO_ROOT, removes
 * it at exit and sends standard input, and usually standard output, to /dev/null. It must run
 * before the first call of VxworkDirectory, which caches its path from drive C on that call. Error
 * stops are caught by registering an exit function that throws, with a flag so it is registered
 * once per stop. The rest starts the headless graphics, scripts the keyboard to press Enter, picks
 * a screen from the input and reads the input piece by piece.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/error_stop.h"
#include "platform/graphics.h"
#include "screens/access_codes.h"
#include "screens/basic_settings_screen.h"
#include "screens/calibration_screen.h"
#include "screens/counts_screens.h"
#include "screens/main_screen.h"
#include "screens/overweight_statistics_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "screens/service_connections.h"
#include "screens/ui_connections.h"
#include "service/backup_tab.h"
#include "service/config_pages.h"
#include "service/info_window.h"
#include "service/language_tab.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/render.h"

namespace fuzz_support {
namespace {

// A function-local static, so RemoveDriveC can still read it at exit; empty means the environment
// is not started yet.
std::string& DriveC() {
  static std::string root;
  return root;
}

// Runs from atexit; the error code is ignored so removal cannot throw during exit.
void RemoveDriveC() {
  std::error_code ignored;
  if (!DriveC().empty()) std::filesystem::remove_all(DriveC(), ignored);
}

// TMPDIR when set and not empty, else /dev/shm when it is writable and searchable, else /tmp.
std::string TemporaryParent() {
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return "/tmp";
}

// If /dev/null cannot be opened, fd is left as it was; otherwise dup2 points fd at it and the
// spare descriptor is closed.
void RedirectToNull(int fd, int flags) {
  const int null = ::open("/dev/null", flags);
  if (null < 0) return;
  ::dup2(null, fd);
  ::close(null);
}

// True while ThrowErrorStopped is registered, so repeated steps do not register it again until a
// stop has used it.
bool armed = false;

[[noreturn]] void ThrowErrorStopped() { throw ErrorStopped{}; }

}  // namespace

// A second call returns here because drive C is already set.
void StartConsoleEnvironment() {
  if (!DriveC().empty()) return;
  // mkdtemp fills in the XXXXXX in place, so pattern becomes the path it made.
  std::string pattern = TemporaryParent() + "/zelo-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("zelo fuzz: cannot make drive C");
    std::abort();
  }
  DriveC() = pattern;
  std::atexit(RemoveDriveC);
  ::setenv("ZELO_ROOT", DriveC().c_str(), 1);
  // The first call of VxworkDirectory, caching the path now that drive C is set.
  std::filesystem::create_directories(VxworkDirectory());
  // Flushed first so text already buffered reaches the real standard output, not /dev/null.
  std::fflush(stdout);
  RedirectToNull(STDIN_FILENO, O_RDONLY);
  if (std::getenv("ZELO_FUZZ_STDOUT") == nullptr) RedirectToNull(STDOUT_FILENO, O_WRONLY);
}

const std::string& VxworkDirectory() {
  static const std::string directory = DriveC() + "/vxwork";
  return directory;
}

// The current directory is opened before the change so the destructor can return to it; a failed
// chdir aborts.
InWorkingDirectory::InWorkingDirectory() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (::chdir(VxworkDirectory().c_str()) != 0) std::abort();
}

// If the open failed (-1), the process stays in vxwork.
InWorkingDirectory::~InWorkingDirectory() {
  if (previous_ < 0) return;
  if (::fchdir(previous_) != 0) std::abort();
  ::close(previous_);
}

void ArmErrorStopCatch() {
  if (armed) return;
  platform::RegisterExitFunction(ThrowErrorStopped);
  armed = true;
}

// The duty was taken off the list when the stop ran it.
void ErrorStopCaught() { armed = false; }

// The service connection is made on every call; the UI connections, geometry, 640 x 480
// framebuffer and palette only until graphics are ready.
void StartGraphics() {
  screens::ConnectScreensToService();
  if (gfx::GraphicsReady()) return;
  screens::ConnectScreensToUi();
  service::ConnectConfigPagesToUi();
  ui::SetScreenGeometry(false);
  gfx::InitGraphics(640, 480);
  ui::SetConsolePalette();
}

// Every wait sees a key at once, always Enter, with the clock fixed at 0 and no break pending; a
// break stop aborts the process.
void AnswerEveryQuestionWithEnter() {
  ui::KeyboardServices services;
  services.key_waiting = [] { return true; };
  services.take_key = [] { return ui::KEY_ENTER; };
  services.discard_typed_keys = [] {};
  services.alt_held = [] { return false; };
  services.pending_break = [] { return platform::BreakKind::None; };
  services.dismiss_person_break = [] {};
  services.now_ms = [] { return int64_t{0}; };
  services.wait_for_input = [](int) {};
  services.break_stop = [] { std::abort(); };
  ui::SetKeyboardServices(services);
  ui::SetPollHook(nullptr);
}

std::span<const TableGetter> ConsoleScreens() {
  static const TableGetter screens[] = {
      screens::MainScreenTable,   screens::ProgramEditTable,    screens::TestTable,
      screens::CalibrationTable,  screens::BasicSettingsTable,  service::LanguageTabTable,
      screens::CountsTable,       screens::ResetCountsTable,    screens::OverweightStatisticsTable,
      ui::KeyPopupTable,          screens::AccessCodeTable,     screens::PasswordTable,
      service::InfoWindowTable,   service::ConfigPage1,         service::ConfigPage2,
      service::ConfigPage3,       service::BackupTable,
  };
  return screens;
}

// Example: the bytes {5, 15} sum to 20, and 20 % 17 is 3, which picks CalibrationTable. An empty
// input sums to 0 and picks MainScreenTable.
ui::ScreenTable& ScreenChosenBy(std::span<const uint8_t> input) {
  std::size_t sum = 0;
  for (const uint8_t byte : input) sum += byte;
  const auto screens = ConsoleScreens();
  return screens[sum % screens.size()]();
}

// trunc keeps a shorter input from leaving the tail of an earlier one; a failed open or write
// aborts.
void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// Past the end it gives 0 and does not advance.
uint8_t InputReader::Byte() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }

// Both ends are clamped: with 10 bytes and the position at 8, Bytes(5) returns 2 bytes and leaves
// the position at 10.
std::span<const uint8_t> InputReader::Bytes(std::size_t count) {
  const std::size_t start = std::min(position_, bytes_.size());
  const std::size_t taken = std::min(count, bytes_.size() - start);
  position_ = start + taken;
  return bytes_.subspan(start, taken);
}

// Asks for the whole size, which always covers what remains.
std::span<const uint8_t> InputReader::Rest() { return Bytes(bytes_.size()); }

}  // namespace fuzz_support
