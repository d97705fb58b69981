// c:\vxwork\prametrs.vxw as an older console or a restored backup may have
// left it: opened at start-up, then written back as the console writes it
// after the unit's parameter block came. What was read must be what is
// written: the 128 bytes of the block and the valid word.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/console_files.h"
#include "fuzz_support.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kFileSize = 130;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  const std::span<const uint8_t> contents(data, size);
  fuzz_support::WriteWholeFile("prametrs.vxw", contents);
  formats::parameter_file = formats::ParameterFile{};
  fuzz_support::RunUntilErrorStop([&] {
    formats::OpenParameterFile();
    formats::WriteParameterFile();
    const auto written = platform::ReadFileBytes(platform::HostPath(formats::kParameterFile), 2 * kFileSize);
    Check(written && written->size() == kFileSize);
    Check(std::equal(written->begin(), written->end(), contents.begin()));
  });
  return 0;
}
