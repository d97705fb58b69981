/*
 * Turns a message file back into source lines. The header check comes first and alone decides
 * whether the listing is readable. Each index entry is then checked, its text decoded with the
 * header's model and appended as number, tab and UTF-8 text. A bad entry is reported and skipped
 * while later entries are still listed, so a partly damaged file still yields the rest of its
 * source.
 */
#include "message_listing.h"

#include "code_page_text.h"
#include "formats/message_decoder.h"
#include "formats/message_file_format.h"

namespace msgc {
namespace {

// A NUL ends a text when the console reads it; in a source that is "\p".
std::string SourceText(const std::string& symbols) {
  std::string text;
  std::size_t start = 0;
  // Each NUL splits the text and becomes "\p" between converted pieces. For example, bytes "ab\0c"
  // give "ab\pc", and a final NUL gives a text ending in "\p".
  for (std::size_t nul = symbols.find('\0'); nul != std::string::npos; nul = symbols.find('\0', start)) {
    text += CodePage437ToUtf8(std::string_view(symbols).substr(start, nul - start)) + "\\p";
    start = nul + 1;
  }
  return text + CodePage437ToUtf8(std::string_view(symbols).substr(start));
}

}  // namespace

Listing ListMessageFile(std::span<const uint8_t> file) {
  using namespace formats;
  Listing listing;
  std::string problem;
  const auto header = formats::ParseMessageHeader(file, file.size(), problem);
  if (!header) {
    listing.problems.push_back("not a message file: " + problem);
    return listing;
  }
  listing.readable = true;
  for (std::size_t i = 0; i < header->entries; ++i) {
    const auto raw = file.subspan(formats::kIndexOffset + formats::kIndexEntrySize * i).first<formats::kIndexEntrySize>();
    const formats::MessageIndexEntry entry = formats::ParseIndexEntry(raw);
    if (std::string why = formats::IndexEntryProblem(entry, file.size()); !why.empty()) {
      listing.problems.push_back("index entry " + std::to_string(i + 1) + " (message " +
                                 std::to_string(entry.number) + ") skipped: " + why);
      continue;
    }
    // The slice includes kDecoderLookahead bytes beyond the compressed size because the decoder
    // reads past them. It is clipped at the file's end for a text stored last.
    const auto compressed = file.subspan(entry.position).first(
        std::min<std::size_t>(entry.compressed_size + formats::kDecoderLookahead, file.size() - entry.position));
    const std::string symbols = formats::DecodeSymbols(header->model, compressed, entry.decoded_count);
    listing.source += std::to_string(entry.number) + "\t" + SourceText(symbols) + "\n";
  }
  return listing;
}

}  // namespace msgc
