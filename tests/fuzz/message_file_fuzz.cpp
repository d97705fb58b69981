// A message file, as a translator's tools or an older console may have made
// it: opened, every message it holds read, then loaded as a language into
// all the screens, one of which is drawn with the texts it brought.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "service/languages.h"
#include "service/message_file.h"
#include "service/message_file_format.h"
#include "ui/message_texts.h"

namespace {

constexpr const char* kFileName = "ZELO_FZ.MSG";

void Check(bool holds) {
  if (!holds) std::abort();
}

void ReadEveryMessage() {
  if (service::OpenMessageFile(kFileName) != 0) return;
  for (const uint16_t number : service::HeldMessageNumbers()) {
    const auto text = service::ReadMessage(number);
    Check(text.has_value());
    Check(text->size() <= service::kMaxDecodedCharacters);
  }
  // Numbers no file may hold.
  Check(!service::ReadMessage(0).has_value());
  Check(!service::ReadMessage(65535).has_value());
  service::CloseMessageFile();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::StartConsoleEnvironment();
  fuzz_support::StartGraphics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  fuzz_support::WriteWholeFile(kFileName, std::span<const uint8_t>(data, size));
  fuzz_support::RunUntilErrorStop([&] {
    ui::PrepareMessageTable();
    ReadEveryMessage();
    if (!service::LoadLanguage(kFileName)) return;
    fuzz_support::DrawScreenChosenBy(std::span<const uint8_t>(data, size));
  });
  service::CloseMessageFile();
  return 0;
}
