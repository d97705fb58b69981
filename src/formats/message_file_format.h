// The layout of a message file (little-endian): a 96-byte header, the model
// of 258 cumulative counts, an index of 16-byte entries, and the compressed
// texts wherever the index places them. A message file comes from outside,
// so every field is checked before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/message_decoder.h"

namespace formats {

constexpr std::size_t kMessageHeaderSize = 96;
constexpr std::size_t kModelOffset = 96;
constexpr std::size_t kModelSize = 2 * MessageModel::kCounts;  // 516
constexpr std::size_t kIndexOffset = kModelOffset + kModelSize;  // 612
constexpr std::size_t kIndexEntrySize = 16;

constexpr int kMaxIndexEntries = 4095;
constexpr int kMaxDecodedCharacters = 255;
constexpr int kMaxCompressedBytes = 10240;
constexpr uint16_t kLastMessageNumber = 65534;

// Where the header fields live.
constexpr std::size_t kEntryCountOffset = 8;
constexpr std::size_t kAuxiliaryWordsOffset = 10;
constexpr std::size_t kAuxiliaryPositionOffset = 12;

struct MessageFileHeader {
  uint16_t entries = 0;             // N
  uint16_t auxiliary_words = 0;     // M
  uint32_t auxiliary_position = 0;  // loaded with the file, not used otherwise
  MessageModel model;
};

// The header and model from the first kIndexOffset bytes of a file of
// file_size bytes; nullopt, with the reason, when the file cannot be a
// message file: too short, more than 4095 entries, the index or the
// auxiliary table not inside the file, a scale below 1.
std::optional<MessageFileHeader> ParseMessageHeader(std::span<const uint8_t> start, uint64_t file_size,
                                                    std::string& problem);

struct MessageIndexEntry {
  uint16_t number = 0;
  uint16_t decoded_count = 0;    // escape characters included
  uint16_t compressed_size = 0;  // bytes
  uint32_t position = 0;         // of the compressed bytes, from the start of the file
};

MessageIndexEntry ParseIndexEntry(std::span<const uint8_t, kIndexEntrySize> bytes);
// Empty when the entry can be read; otherwise why it is skipped: a number
// outside 1..65534, more than 255 characters, more than 10240 bytes, or
// bytes outside the file.
std::string IndexEntryProblem(const MessageIndexEntry& entry, uint64_t file_size);

// The decoder may look up to 16 bits past a text's last byte; those bytes
// are read with the text where the file has them.
constexpr std::size_t kDecoderLookahead = 2;

}  // namespace formats
