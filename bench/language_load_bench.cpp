// How long loading a language takes with a full message file of 4095
// entries, beside the reader that searches the index from the start for
// every number from 1 to 65534 (about 65,534 x 4095 comparisons).
//
//   build/bench/language_load_bench [ROUNDS]
//
// Prints the median and worst time in milliseconds of each. Target for the
// load: under 20 ms.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "message_file_writer.h"
#include "message_source.h"
#include "platform/files.h"
#include "service/language_targets.h"
#include "service/languages.h"
#include "formats/message_decoder.h"
#include "service/message_file.h"
#include "formats/message_file_format.h"

namespace {

constexpr int kDefaultRounds = 20;
constexpr int kLinearRounds = 3;
constexpr int kEntries = 4095;

// Every number that has a place, then numbers spread over the rest of the
// range, each with a text of 10 to 80 letters.
std::vector<msgc::SourceMessage> FullFile() {
  std::vector<uint16_t> numbers = service::LanguageTargetNumbers();
  for (uint32_t n = 1; numbers.size() < kEntries; n += 13)
    if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(static_cast<uint16_t>(n));
  std::mt19937 random(1);
  std::vector<msgc::SourceMessage> messages;
  for (uint16_t number : numbers) {
    msgc::SourceMessage message;
    message.number = number;
    const int length = 10 + static_cast<int>(random() % 71);
    for (int i = 0; i < length; ++i) message.text += static_cast<char>('a' + random() % 26);
    messages.push_back(message);
  }
  // The numbers with formats keep theirs, so the load takes them.
  for (msgc::SourceMessage& message : messages) {
    if (message.number == 15) message.text = "Page %d of 9";
    if (message.number == 184) message.text = ".";
  }
  return messages;
}

double Milliseconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

template <typename Work>
std::vector<double> Measure(int rounds, Work work) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    samples.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

void Report(const char* what, const std::vector<double>& samples) {
  std::printf("%-58s median %9.2f ms   worst %9.2f ms   (%zu rounds)\n", what, samples[samples.size() / 2],
              samples.back(), samples.size());
}

// The reader without a sorted index: the whole file in memory, and for every
// number the index searched from its first entry.
std::size_t LinearScanLoad(const std::vector<uint8_t>& file) {
  std::string problem;
  const auto header = formats::ParseMessageHeader(file, file.size(), problem);
  std::size_t characters = 0;
  for (uint32_t number = 1; number <= formats::kLastMessageNumber; ++number) {
    for (std::size_t k = 0; k < header->entries; ++k) {
      const auto entry = formats::ParseIndexEntry(
          std::span<const uint8_t, formats::kIndexEntrySize>(file.data() + formats::kIndexOffset + 16 * k, 16));
      if (entry.number != number) continue;
      const auto bytes = std::span<const uint8_t>(file).subspan(entry.position);
      characters += formats::ApplyEscapes(formats::DecodeSymbols(header->model, bytes, entry.decoded_count)).size();
      break;
    }
  }
  return characters;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "zelo-language-bench";
  std::filesystem::create_directories(directory);
  const std::string path = (directory / "ZELO_GB.MSG").string();
  const std::vector<uint8_t> file = msgc::WriteMessageFile(FullFile());
  if (std::string error = platform::WriteFileAtomically(path, file); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (chdir(directory.c_str()) != 0) return 1;
  std::printf("message file of %d entries, %zu bytes\n", kEntries, file.size());

  Report("LoadLanguage (sorted index, every place written)",
         Measure(rounds, [] { service::LoadLanguage("ZELO_GB.MSG"); }));
  Report("ReadMessage for each of 1..65534 (sorted index)", Measure(rounds, [] {
           for (uint32_t n = 1; n <= formats::kLastMessageNumber; ++n) service::ReadMessage(static_cast<uint16_t>(n));
         }));
  std::size_t characters = 0;
  Report("linear scan of the index for each of 1..65534, decoded",
         Measure(kLinearRounds, [&] { characters = LinearScanLoad(file); }));
  std::printf("(%zu characters decoded by the linear scan; target for the load: under 20 ms)\n", characters);
  std::filesystem::remove_all(directory);
  return 0;
}
