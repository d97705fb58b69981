// A message file, as a translator's tools or an older console may have made
// it: opened, every message it holds read, then loaded as a language into
// all the screens while one of them is current, which is drawn with the
// texts it brought, and the
// texts of the message table filled in as the screens fill them (a number,
// or a number and a program's name).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/switches.h"
#include "fuzz_support.h"
#include "service/languages.h"
#include "service/message_file.h"
#include "formats/message_file_format.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "ui/screen_object.h"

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
    Check(text->size() <= formats::kMaxDecodedCharacters);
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
  fuzz_support::AnswerEveryQuestionWithEnter();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InWorkingDirectory in_vxwork;
  const std::span<const uint8_t> contents(data, size);
  fuzz_support::WriteWholeFile(kFileName, contents);
  // Loaded while the console runs (the "Taal" tab), over a screen: a file
  // that cannot be loaded is reported in a box over it.
  formats::switches.DisplayReady = 1;
  ui::ScreenTable& screen = fuzz_support::ScreenChosenBy(contents);
  ui::SetCurrentTable(&screen);
  fuzz_support::RunUntilErrorStop([&] {
    ui::PrepareMessageTable();
    ReadEveryMessage();
    if (!service::LoadLanguage(kFileName)) return;
    for (int number = ui::kFirstMessage; number <= ui::kLastMessage; ++number) {
      ui::FormatMessage(number, {7L});
      ui::FormatMessage(number, {12L, std::string("Appels")});
    }
    ui::RedrawTable(screen);
  });
  service::CloseMessageFile();
  return 0;
}
