// c:\vxwork\mach.cfg as another PC or an older console may have left it:
// loaded as at start-up (a zero span is reported on the text console, where
// no key comes), saved from the configuration pages and loaded again as the
// pages' save does, and one of the screens the configuration shapes drawn.
#include <cstdint>
#include <span>

#include "app/switches.h"
#include "fuzz_support.h"
#include "service/machine_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  fuzz_support::StartGraphics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  fuzz_support::WriteWholeFile("mach.cfg", std::span<const uint8_t>(data, size));
  service::machine_config = service::MachineConfig{};
  app::switches.DisplayReady = 0;
  fuzz_support::RunUntilErrorStop([&] {
    service::LoadMachineConfig();
    service::SaveMachineConfig();
    fuzz_support::DrawScreenChosenBy(std::span<const uint8_t>(data, size));
  });
  return 0;
}
