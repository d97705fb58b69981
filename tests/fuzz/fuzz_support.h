// What the fuzz targets share: the console's drive C in a directory of its
// own, the error stop caught instead of ending the process, the headless
// framebuffer and the list of the console's screens, and a reader that cuts
// the fuzzer's bytes into the parts of an input.
//
// libFuzzer keeps running in the directory it was started in, and a target
// that works in c:\vxwork moves there only for the length of one input; give
// the fuzzer absolute paths for its corpus and crash files all the same (a
// crash report is written while the input runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/screen_object.h"

namespace fuzz_support {

// Once per process: drive C in a fresh directory (on the RAM disk when there
// is one: the console flushes every file it writes) named by ZELO_ROOT and
// removed when the process ends, its vxwork directory made, standard input
// at its end (a question on the text console gets no key) and standard
// output thrown away (the console's texts would bury the fuzzer's) unless
// ZELO_FUZZ_STDOUT is set, to read the error stops of a corpus.
void StartConsoleEnvironment();
const std::string& VxworkDirectory();

// While it lives, the process works in c:\vxwork, as the console does.
class InWorkingDirectory {
 public:
  InWorkingDirectory();
  ~InWorkingDirectory();
  InWorkingDirectory(const InWorkingDirectory&) = delete;
  InWorkingDirectory& operator=(const InWorkingDirectory&) = delete;

 private:
  int previous_ = -1;
};

// Runs a step of the console; an error stop, which ends the console, ends
// only the step. True when the step ran to its end, false when it stopped.
// The stop's exit duties do not run.
template <typename Step>
bool RunUntilErrorStop(Step step);

// The headless framebuffer of 640 x 480 with the console's palette, and the
// screens connected to service and the drawing layer as at start-up.
void StartGraphics();

// The keyboard as an operator who presses Enter at once on every question
// (a message box once the console runs); no poll hook runs in its waits.
void AnswerEveryQuestionWithEnter();

// The console's screens: every table a language or the status line reaches.
using TableGetter = ui::ScreenTable& (*)();
std::span<const TableGetter> ConsoleScreens();
// One of them, chosen by the input (a sum of its bytes), for the screen that
// is current and drawn: drawing all of them for every input would cost most
// of the run.
ui::ScreenTable& ScreenChosenBy(std::span<const uint8_t> input);

// Writes a whole file (the fuzz targets make their inputs into files).
void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

// Cuts an input into parts front to back; what is asked for past the end
// reads as zeros or as nothing.
class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : bytes_(data, size) {}
  uint8_t Byte();
  std::span<const uint8_t> Bytes(std::size_t count);
  std::span<const uint8_t> Rest();
  bool AtEnd() const { return position_ >= bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t position_ = 0;
};

// ---------------------------------------------------------------------------

// The exception the exit duty below throws: the stop is over by then (its
// text printed, the display left), and only the end of the process is kept
// from happening.
struct ErrorStopped {};
void ArmErrorStopCatch();
void ErrorStopCaught();

template <typename Step>
bool RunUntilErrorStop(Step step) {
  ArmErrorStopCatch();
  try {
    step();
  } catch (const ErrorStopped&) {
    ErrorStopCaught();
    return false;
  }
  return true;
}

}  // namespace fuzz_support
