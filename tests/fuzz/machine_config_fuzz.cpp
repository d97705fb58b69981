// c:\vxwork\mach.cfg as another PC or an older console may have left it:
// loaded as at start-up (a zero span is reported on the text console, where
// no key comes), loaded again as the configuration pages open (a zero span
// is reported in a box, acknowledged with Enter), saved from the pages and
// loaded again as their save does, and one of the screens the configuration
// shapes drawn.
#include <cstdint>
#include <span>

#include "formats/switches.h"
#include "fuzz_support.h"
#include "screens/main_screen.h"
#include "service/machine_config.h"
#include "ui/render.h"
#include "ui/screen_object.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  fuzz_support::StartGraphics();
  fuzz_support::AnswerEveryQuestionWithEnter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  const std::span<const uint8_t> contents(data, size);
  fuzz_support::WriteWholeFile("mach.cfg", contents);
  formats::machine_config = formats::MachineConfig{};
  fuzz_support::RunUntilErrorStop([&] {
    // At start-up, before graphics.
    formats::switches.DisplayReady = 0;
    service::LoadMachineConfig();
    // Once the console runs: the pages load the file again when they open and
    // save it; problems are shown in boxes over the main screen.
    formats::switches.DisplayReady = 1;
    ui::SetCurrentTable(&screens::MainScreenTable());
    service::LoadMachineConfig();
    service::SaveMachineConfig();
    ui::RedrawTable(fuzz_support::ScreenChosenBy(contents));
  });
  return 0;
}
