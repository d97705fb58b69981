/*
 * Turns the status block into the status line's text and its alarm flag: the flags word gives a
 * base text, then later checks overwrite it, and the result is padded against the previous text
 * and capped at 80 characters.
 */
#include "link/status_line.h"

#include <algorithm>
#include <cstdio>

#include "formats/byte_order.h"
#include "link/protocol_constants.h"
#include "link/unit_texts.h"
#include "formats/message_table.h"

namespace unit_link {
namespace {

namespace st = protocol::status;

// Messages of the phase codes in bits 8..11 of word 0; 0 = none.
constexpr int kPhaseMessages[16] = {278, 279, 280, 281, 282, 283, 284, 0, 306, 307, 310, 0, 0, 0, 0, 0};

// Example: flags 0x3041 give "A--    03  " (bit 0x01, counter 3 from the top four bits), then
// phase 0 adds message 278; the buffer holds the eleven characters because the counter never
// exceeds 15.
std::string FlagsText(uint16_t flags) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%c%c%c%c  %02d  ", (flags & 0x01) ? 'A' : '-', (flags & 0x02) ? 'B' : '-',
                (flags & 0x04) ? 'r' : '-', (flags & 0x10) ? '!' : ' ', (flags & 0x20) ? '+' : ' ', flags >> 12);
  std::string line = text;
  // Bits 0x08 and 0x80 choose one of three state messages; while either is set, no phase message
  // is added below.
  switch (flags & 0x88) {
    case 0x08:
      line += formats::MessageText(311);
      break;
    case 0x80:
      line += formats::MessageText(312);
      break;
    case 0x88:
      line += formats::MessageText(313);
      break;
    default:
      break;
  }
  if ((flags & 0x40) == 0) {
    line += formats::MessageText(281);  // the machine is not switched on
  } else if ((flags & 0x88) == 0) {
    if (const int message = kPhaseMessages[(flags >> 8) & 0x0F]; message != 0) line += formats::MessageText(message);
  }
  return line;
}

std::string Pair(const std::string& source, const std::string& text) { return source + " : " + text; }

}  // namespace

StatusLine BuildStatusLine(int page, std::string_view previous, const std::array<uint8_t, 128>& status,
                           int banen) {
  // Trailing blanks are dropped so that padding is measured against the old visible text alone.
  std::string_view trimmed = previous;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  const std::size_t old_length = trimmed.size();

  StatusLine line;
  // Page 2 keeps the old text, any other page but 0 starts empty.
  if (page == 0) {
    line.text = FlagsText(bytes::read_u16_be(status.data() + st::kFlagsWord));
  } else if (page == 2) {
    line.text = std::string(trimmed);
  }

  const uint16_t alarms = bytes::read_u16_be(status.data() + st::kAlarmWord);
  const int buckets = std::clamp(banen, 0, kSourceNameCount);
  // The lowest alarmed bucket below the bucket count wins; higher ones are not shown.
  for (int i = 0; alarms != 0 && i < buckets; ++i) {
    if ((alarms & (1u << i)) == 0) continue;
    line.text = Pair(SourceName(i), BucketStateText(status[st::kBucketStates + static_cast<std::size_t>(i)]));
    line.alarm = true;
    break;
  }
  if (status[st::kUnitErrorPresent] != 0) {
    line.text = Pair(SourceName(status[st::kUnitErrorSource]), UnitErrorText(status[st::kUnitErrorCode]));
    line.alarm = true;
  }
  // Only the top three bits count, and 0x40 alone is the no-fault state; each check below
  // overwrites the one before, so bit 0x80 shows if set.
  const uint8_t faults = status[st::kFaultByte] & 0xE0;
  if (faults != 0x40) {
    line.alarm = true;
    if (faults & 0x20) line.text = FaultText(0);
    if ((faults & 0x40) == 0) line.text = FaultText(1);
    if (faults & 0x80) line.text = FaultText(2);
  }
  // Blanks cover what is left of a longer old text, but never more than 28.
  if (line.text.size() < old_length) line.text.append(std::min<std::size_t>(old_length - line.text.size(), 28), ' ');
  // The word's high byte is the fault byte, so 0x1000 is its bit 0x10; this message replaces even
  // the padding.
  if (page == 0 && (bytes::read_u16_be(status.data() + st::kFaultByte) & 0x1000) != 0) {
    line.text = formats::MessageText(285);
    line.alarm = true;
  }
  if (line.text.size() > 80) line.text.resize(80);
  return line;
}

}  // namespace unit_link
