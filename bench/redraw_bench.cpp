// How long a full redraw of the main operation screen takes on the headless
// framebuffer, at 640 x 480 and at 800 x 600, with and without the ten
// program files of the page shown (each program button reads its file on
// every draw).
//
//   build/bench/redraw_bench [ROUNDS]
//
// Prints mean, median, 99th percentile and worst time in microseconds. Target:
// well under 1 ms, so that a screen change is never seen being drawn.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "screens/main_screen.h"
#include "formats/weighing_program.h"
#include "ui/render.h"

namespace {

constexpr int kDefaultRounds = 2000;
constexpr int kWarmUpRounds = 50;

struct Figures {
  double mean_us = 0;
  double median_us = 0;
  double p99_us = 0;
  double worst_us = 0;
};

Figures Summarise(std::vector<double> samples_us) {
  std::sort(samples_us.begin(), samples_us.end());
  Figures figures;
  double total = 0;
  for (double sample : samples_us) total += sample;
  figures.mean_us = total / static_cast<double>(samples_us.size());
  figures.median_us = samples_us[samples_us.size() / 2];
  figures.p99_us = samples_us[std::min(samples_us.size() - 1, samples_us.size() * 99 / 100)];
  figures.worst_us = samples_us.back();
  return figures;
}

Figures MeasureRedraw(bool large_screen, int rounds) {
  ui::SetScreenGeometry(large_screen);
  gfx::InitGraphics(large_screen ? 800 : 640, large_screen ? 600 : 480);
  ui::SetConsolePalette();
  ui::DrawScreenBackground();
  ui::ScreenTable& table = screens::MainScreenTable();
  for (int i = 0; i < kWarmUpRounds; ++i) ui::RedrawTable(table);

  std::vector<double> samples_us;
  samples_us.reserve(static_cast<std::size_t>(rounds));
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ui::RedrawTable(table);
    const auto end = std::chrono::steady_clock::now();
    samples_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return Summarise(std::move(samples_us));
}

// Programs 01..10, the ones the first page of the main screen shows.
bool WriteProgramFiles() {
  for (int n = 0; n < 10; ++n) {
    formats::WeighingProgram program;
    program.targetWeight = static_cast<uint16_t>(250 + 50 * n);
    program.formatVersion = formats::kProgramFormatVersion;
    program.SetButtonText("Product " + std::to_string(n + 1));
    if (!formats::WriteProgramFile(n, program)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;

  // Program files are opened by name in the working directory, as the
  // console does in its vxwork directory.
  const std::filesystem::path start = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "zelo-redraw-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path work = pattern;
  std::filesystem::current_path(work);

  std::printf("Full redraw of the main operation screen (RedrawTable), %d rounds each\n", rounds);
  std::printf("%-10s %-14s %10s %10s %10s %10s\n", "screen", "program files", "mean us",
              "median us", "p99 us", "worst us");
  int status = 0;
  for (const bool with_files : {false, true}) {
    if (with_files && !WriteProgramFiles()) {
      std::fprintf(stderr, "cannot write the program files in %s\n", work.c_str());
      status = 1;
      break;
    }
    for (const bool large_screen : {false, true}) {
      const Figures figures = MeasureRedraw(large_screen, rounds);
      std::printf("%-10s %-14s %10.1f %10.1f %10.1f %10.1f\n", large_screen ? "800x600" : "640x480",
                  with_files ? "PRG_00..09" : "none", figures.mean_us, figures.median_us,
                  figures.p99_us, figures.worst_us);
    }
  }
  std::printf("Target: well under 1 ms (1000 us) for a full redraw.\n");

  std::filesystem::current_path(start);
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return status;
}
