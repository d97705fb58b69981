/*
 * Builds a whole message file in memory. One model is made from the byte frequencies of all texts,
 * then come a header with the entry count and that model, an index of one fixed-size entry per
 * message, and each text's compressed bytes appended in message order. The model must exist before
 * any text is encoded, because every text is encoded with it and the header stores it for the
 * decoder.
 */
#include "message_file_writer.h"

#include <cstring>
#include <string_view>

#include "formats/byte_order.h"
#include "message_encoder.h"
#include "formats/message_file_format.h"

namespace msgc {

std::vector<uint8_t> WriteMessageFile(const std::vector<SourceMessage>& messages) {
  using namespace formats;
  std::vector<std::string_view> texts;
  for (const SourceMessage& message : messages) texts.push_back(message.text);
  const formats::MessageModel model = BuildModel(texts);

  // The index is sized up front, so the texts start right after it. For example, with 3 messages
  // the first text starts at kIndexOffset + 3 * kIndexEntrySize.
  const std::size_t index_end = formats::kIndexOffset + formats::kIndexEntrySize * messages.size();
  std::vector<uint8_t> file(index_end, 0);
  // Bytes 0 to 7 are ours to fill: a name a person recognises in a dump.
  std::memcpy(file.data(), "ZELO MSG", 8);
  bytes::write_u16_le(&file[formats::kEntryCountOffset], static_cast<uint16_t>(messages.size()));
  // No auxiliary table: zero words, placed where the texts begin.
  bytes::write_u16_le(&file[formats::kAuxiliaryWordsOffset], 0);
  bytes::write_u32_le(&file[formats::kAuxiliaryPositionOffset], static_cast<uint32_t>(index_end));
  for (std::size_t i = 0; i < model.counts.size(); ++i)
    bytes::write_u16_le(&file[formats::kModelOffset + 2 * i], static_cast<uint16_t>(model.counts[i]));

  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::vector<uint8_t> compressed = EncodeSymbols(model, messages[i].text);
    uint8_t* entry = &file[formats::kIndexOffset + formats::kIndexEntrySize * i];
    bytes::write_u16_le(entry + 0, messages[i].number);
    // The stored length is the uncompressed byte count, which the decoder uses to know how many
    // symbols to produce.
    bytes::write_u16_le(entry + 2, static_cast<uint16_t>(messages[i].text.size()));
    bytes::write_u16_le(entry + 4, static_cast<uint16_t>(compressed.size()));
    // The file size before the insert is exactly where this text's compressed bytes will begin.
    bytes::write_u32_le(entry + 8, static_cast<uint32_t>(file.size()));
    file.insert(file.end(), compressed.begin(), compressed.end());
  }
  return file;
}

}  // namespace msgc
