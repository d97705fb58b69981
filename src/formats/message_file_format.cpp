/*
 * Checks a message file's header and index entries against the file size before any text is read,
 * reporting the first failed check as a short problem text.
 */
#include "formats/message_file_format.h"

#include "formats/byte_order.h"

namespace formats {

std::optional<MessageFileHeader> ParseMessageHeader(std::span<const uint8_t> start, uint64_t file_size,
                                                    std::string& problem) {
  // Both the bytes given and the file itself must reach the index, so every fixed header and model
  // read below stays inside start.
  if (start.size() < kIndexOffset || file_size < kIndexOffset) {
    problem = "shorter than its header and model";
    return std::nullopt;
  }
  MessageFileHeader header;
  header.entries = bytes::read_u16_le(&start[kEntryCountOffset]);
  header.auxiliary_words = bytes::read_u16_le(&start[kAuxiliaryWordsOffset]);
  header.auxiliary_position = bytes::read_u32_le(&start[kAuxiliaryPositionOffset]);
  for (std::size_t i = 0; i < header.model.counts.size(); ++i)
    header.model.counts[i] = bytes::read_i16_le(&start[kModelOffset + 2 * i]);

  if (header.entries > kMaxIndexEntries) {
    problem = "more than 4095 index entries";
  } else if (kIndexOffset + uint64_t{kIndexEntrySize} * header.entries > file_size) {
    problem = "index runs past the end of the file";
  } else if (uint64_t{header.auxiliary_position} + 2 * uint64_t{header.auxiliary_words} > file_size) {
    problem = "auxiliary table outside the file";
  } else if (header.model.Scale() < 1) {
    problem = "model scale below 1";
  } else {
    return header;
  }
  return std::nullopt;
}

MessageIndexEntry ParseIndexEntry(std::span<const uint8_t, kIndexEntrySize> bytes) {
  MessageIndexEntry entry;
  entry.number = bytes::read_u16_le(&bytes[0]);
  entry.decoded_count = bytes::read_u16_le(&bytes[2]);
  entry.compressed_size = bytes::read_u16_le(&bytes[4]);
  // Bytes 6 and 7 of the entry are not read.
  entry.position = bytes::read_u32_le(&bytes[8]);
  return entry;
}

std::string IndexEntryProblem(const MessageIndexEntry& entry, uint64_t file_size) {
  // The checks run in this order and the first failure is returned; an empty string means the
  // entry passed every check.
  if (entry.number < 1 || entry.number > kLastMessageNumber) return "number outside 1 to 65534";
  if (entry.decoded_count > kMaxDecodedCharacters) return "more than 255 characters";
  if (entry.compressed_size > kMaxCompressedBytes) return "more than 10240 compressed bytes";
  if (uint64_t{entry.position} + entry.compressed_size > file_size) return "text outside the file";
  return {};
}

}  // namespace formats
