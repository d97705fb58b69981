/*
 * Keeps at most one message file open, in a function-local static, and answers look-ups from it.
 * Opening first closes what was held, then checks the header, loads the auxiliary word table and
 * the index, and only then installs the result. A look-up binary-searches the sorted index, reads
 * the entry's compressed bytes and decodes them with the header's model before escapes are
 * applied. Every reader returns an empty answer (nullopt, no numbers, zero skipped) while nothing
 * is open.
 */
#include "service/message_file.h"

#include <algorithm>
#include <array>
#include <new>

#include "formats/byte_order.h"
#include "platform/files.h"
#include "formats/message_decoder.h"
#include "formats/message_file_format.h"

namespace service {
namespace {

struct OpenFile {
  platform::ReadOnlyFile file;
  formats::MessageFileHeader header;
  std::vector<uint16_t> auxiliary;
  std::vector<formats::MessageIndexEntry> index;  // checked entries, sorted by number, one per number
  int skipped = 0;
};

std::optional<OpenFile>& InUse() {
  static std::optional<OpenFile> in_use;
  return in_use;
}

// Reads exactly what the file holds at offset into a buffer of `size`
// bytes; whatever lies past the end of the file stays zero.
std::vector<uint8_t> ReadZeroFilled(const platform::ReadOnlyFile& file, uint64_t offset, std::size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  // An offset at or past the end reads nothing, so a table pointing outside the file comes back as
  // zeros instead of failing.
  if (offset < file.size()) file.ReadAt(offset, bytes);
  return bytes;
}

std::vector<formats::MessageIndexEntry> ReadIndex(const platform::ReadOnlyFile& file, uint16_t entries, int& skipped) {
  // Index entries sit back to back from kIndexOffset. A file shorter than the header's entry count
  // gives zero-filled entries, which then face the same checks as the rest.
  const std::vector<uint8_t> raw = ReadZeroFilled(file, formats::kIndexOffset, formats::kIndexEntrySize * entries);
  std::vector<formats::MessageIndexEntry> index;
  index.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const auto bytes = std::span<const uint8_t, formats::kIndexEntrySize>(raw.data() + formats::kIndexEntrySize * i, formats::kIndexEntrySize);
    const formats::MessageIndexEntry entry = formats::ParseIndexEntry(bytes);
    // An entry is kept only when IndexEntryProblem returns an empty description for it; every
    // other entry adds one to skipped.
    if (formats::IndexEntryProblem(entry, file.size()).empty()) {
      index.push_back(entry);
    } else {
      ++skipped;
    }
  }
  // File order decides between entries of one number: the first counts.
  std::stable_sort(index.begin(), index.end(),
                   [](const formats::MessageIndexEntry& a, const formats::MessageIndexEntry& b) { return a.number < b.number; });
  // std::unique keeps the first of each run of equal numbers, and the stable sort left each run in
  // file order, so the earliest valid entry wins.
  index.erase(std::unique(index.begin(), index.end(),
                          [](const formats::MessageIndexEntry& a, const formats::MessageIndexEntry& b) { return a.number == b.number; }),
              index.end());
  return index;
}

int OpenChecked(const std::string& path) {
  std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(path);
  if (!file) return -1;
  // The header is parsed only from the bytes actually read; got is smaller when the file is
  // shorter than the index offset.
  std::array<uint8_t, formats::kIndexOffset> start{};
  const std::size_t got = file->ReadAt(0, start);
  std::string problem;
  std::optional<formats::MessageFileHeader> header =
      formats::ParseMessageHeader(std::span<const uint8_t>(start.data(), got), file->size(), problem);
  if (!header) return -1;

  // Nothing is installed in InUse until every table has been read, so a failure or bad_alloc
  // partway leaves no file open.
  OpenFile opened{std::move(*file), *header, {}, {}, 0};
  const std::vector<uint8_t> auxiliary =
      ReadZeroFilled(opened.file, header->auxiliary_position, 2 * std::size_t{header->auxiliary_words});
  opened.auxiliary.resize(header->auxiliary_words);
  for (std::size_t i = 0; i < opened.auxiliary.size(); ++i)
    opened.auxiliary[i] = bytes::read_u16_le(&auxiliary[2 * i]);
  opened.index = ReadIndex(opened.file, header->entries, opened.skipped);
  InUse() = std::move(opened);
  return 0;
}

}  // namespace

int OpenMessageFile(const std::string& path) {
  // Closing first means a failed open leaves no file open at all, rather than the previous one.
  CloseMessageFile();
  try {
    return OpenChecked(path);
  } catch (const std::bad_alloc&) {
    CloseMessageFile();
    return -2;
  }
}

std::optional<std::string> ReadMessage(uint16_t number) {
  if (!InUse()) return std::nullopt;
  const OpenFile& open = *InUse();
  const auto found = std::lower_bound(open.index.begin(), open.index.end(), number,
                                      [](const formats::MessageIndexEntry& entry, uint16_t n) { return entry.number < n; });
  if (found == open.index.end() || found->number != number) return std::nullopt;
  const std::vector<uint8_t> compressed =
      ReadZeroFilled(open.file, found->position, found->compressed_size + formats::kDecoderLookahead);
  return formats::ApplyEscapes(formats::DecodeSymbols(open.header.model, compressed, found->decoded_count));
}

std::vector<uint16_t> HeldMessageNumbers() {
  std::vector<uint16_t> numbers;
  if (!InUse()) return numbers;
  // The numbers come out ascending and without repeats, since the index is sorted and deduplicated
  // when the file is opened.
  for (const formats::MessageIndexEntry& entry : InUse()->index) numbers.push_back(entry.number);
  return numbers;
}

int SkippedIndexEntries() { return InUse() ? InUse()->skipped : 0; }

void CloseMessageFile() { InUse().reset(); }

}  // namespace service
