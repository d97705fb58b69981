// Reading message files: files the compiler wrote read back exactly, and
// truncated, oversized and garbled files are refused or have their bad
// entries skipped, never read outside the file or the buffers.
#include "service/message_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "message_source.h"
#include "formats/message_decoder.h"
#include "formats/message_file_format.h"
#include "service/message_file_images.h"

namespace {

using namespace message_file_test;
using service::CloseMessageFile;
using service::HeldMessageNumbers;
using service::OpenMessageFile;
using service::ReadMessage;

// Every test writes into its own temporary directory, and TearDown closes the message file.
// OpenMessageFile, ReadMessage and HeldMessageNumbers take no handle, so without the close a file
// opened in one test would still be held in the next.
class MessageFileTest : public testing::Test {
 protected:
  void TearDown() override { CloseMessageFile(); }

  // Each call names a new file (F1.MSG, F2.MSG, ...), so a case never reopens a path an earlier
  // case wrote, and the full path is returned for OpenMessageFile.
  std::string Write(const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.file("F" + std::to_string(++files_) + ".MSG");
    test_support::WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return path;
  }

  test_support::TempDir dir_;
  int files_ = 0;
};

TEST_F(MessageFileTest, EveryMessageOfTheLanguageSourcesReadsBack) {
  for (const char* language : kLanguageSources) {
    SCOPED_TRACE(language);
    const std::string source = LanguageSource(language);
    const msgc::ParsedSource parsed = msgc::ParseMessageSource(source);
    ASSERT_EQ(parsed.error, "");
    ASSERT_FALSE(parsed.messages.empty());
    ASSERT_EQ(OpenMessageFile(Write(CompileSource(source))), 0);
    // emplace keeps the first text given for a number and ignores later lines with the same
    // number, as the file does. The map also orders the numbers ascending, which is the order
    // HeldMessageNumbers must return.
    std::map<uint16_t, std::string> first_of_number;
    for (const msgc::SourceMessage& message : parsed.messages) first_of_number.emplace(message.number, message.text);
    std::vector<uint16_t> numbers;
    for (const auto& [number, text] : first_of_number) {
      numbers.push_back(number);
      // Source texts hold escapes, and ReadMessage yields the text with them applied, so the
      // expected side goes through ApplyEscapes.
      EXPECT_EQ(ReadMessage(number), formats::ApplyEscapes(text)) << number;
    }
    EXPECT_EQ(HeldMessageNumbers(), numbers);
    EXPECT_EQ(service::SkippedIndexEntries(), 0);
  }
}

// A hand-written minimal source: the first of two entries of a number
// counts, "\p" ends a text, a number not in the file reads as nothing.
TEST_F(MessageFileTest, HandWrittenMinimalSource) {
  ASSERT_EQ(OpenMessageFile(Write(CompileSource("# minimal\n184\t.\n7\tfirst\n7\tsecond\n9\tkept\\pcut off\n"))), 0);
  EXPECT_EQ(ReadMessage(184), ".");
  EXPECT_EQ(ReadMessage(7), "first");
  EXPECT_EQ(ReadMessage(9), "kept");
  EXPECT_EQ(ReadMessage(8), std::nullopt);
  // The numbers come back ascending (7, 9, 184), not in source order (184, 7, 9), and 8 is absent
  // because no line gave it.
  EXPECT_EQ(HeldMessageNumbers(), (std::vector<uint16_t>{7, 9, 184}));
}

// A full file of 4095 long texts over all 255 non-zero bytes reads back,
// each text from the right place.
TEST_F(MessageFileTest, FullFileOfLongTextsReadsBack) {
  // The fixed seed makes every run build the same texts, with lengths from 0 to 255. Numbers step
  // down by 16 from 65534, so entry 4094 gets 65534 - 16 × 4094 = 30; every number stays distinct
  // and fits in 16 bits.
  std::mt19937 random(11);
  std::string source;
  std::map<uint16_t, std::string> expected;
  for (int i = 0; i < formats::kMaxIndexEntries; ++i) {
    const auto number = static_cast<uint16_t>(65534 - 16 * i);
    std::string text;
    const int length = static_cast<int>(random() % 256);
    for (int k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    expected[number] = text;
    source += std::to_string(number) + "\t" + text + "\n";
  }
  ASSERT_EQ(OpenMessageFile(Write(CompileSource(source))), 0);
  for (const auto& [number, text] : expected) ASSERT_EQ(ReadMessage(number), text) << number;
}

TEST_F(MessageFileTest, MissingFileIsNotOpened) {
  // The first path lies in the empty temporary directory, so no file has that name. After both
  // refusals nothing is readable.
  EXPECT_EQ(OpenMessageFile(dir_.file("ZELO_GB.MSG")), -1);
  EXPECT_EQ(OpenMessageFile(dir_.path()), -1);  // a directory is no file
  EXPECT_EQ(ReadMessage(1), std::nullopt);
  EXPECT_TRUE(HeldMessageNumbers().empty());
}

// ---------------------------------------------------------------- bad input

constexpr const char* kBaseSource = "1\tEen\n2\tTwee\n3\tDrie\n";

// Offset of index entry k, counted from 0. As the cases below use an entry, the word at +0 is the
// message number, the word at +2 the character count, the word at +4 the compressed byte count and
// the long at +8 the text position.
std::size_t EntryAt(int k) { return formats::kIndexOffset + formats::kIndexEntrySize * static_cast<std::size_t>(k); }

// Fields are written and read little-endian, the same way the file stores them.
void SetWord(std::vector<uint8_t>& file, std::size_t at, uint16_t value) { bytes::write_u16_le(&file[at], value); }
void SetLong(std::vector<uint8_t>& file, std::size_t at, uint32_t value) { bytes::write_u32_le(&file[at], value); }
uint32_t TextPosition(const std::vector<uint8_t>& file, int k) { return bytes::read_u32_le(&file[EntryAt(k) + 8]); }

// One change applied to a copy of the valid three-message file built from kBaseSource, together
// with what opening the changed file must give.
struct BadCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> change;
  int opened;                     // what OpenMessageFile answers
  std::vector<uint16_t> held;     // the numbers left readable
  int skipped;                    // index entries skipped
};

TEST_F(MessageFileTest, TruncatedOversizedAndGarbledFiles) {
  const std::vector<uint8_t> base = CompileSource(kBaseSource);
  const std::vector<uint16_t> all = {1, 2, 3};
  // Damage to the header, the model, the index or the auxiliary table refuses the whole file: -1,
  // nothing held, nothing skipped. Damage to one entry still opens the file and drops only that
  // entry, counting it as skipped. For example, cut after the index ends the file exactly at
  // EntryAt(3), so every text lies past the end and all 3 entries are skipped. The limits tested
  // are 255 characters, 10240 compressed bytes and 4095 entries; one more than each fails.
  const BadCase cases[] = {
      {"empty file", [](auto& f) { f.clear(); }, -1, {}, 0},
      {"cut inside the header", [](auto& f) { f.resize(50); }, -1, {}, 0},
      {"cut inside the model", [](auto& f) { f.resize(formats::kIndexOffset - 1); }, -1, {}, 0},
      {"cut inside the index", [](auto& f) { f.resize(EntryAt(2) + 5); }, -1, {}, 0},
      {"cut inside the last text", [](auto& f) { f.resize(TextPosition(f, 2) + 1); }, 0, {1, 2}, 1},
      {"cut after the index", [](auto& f) { f.resize(EntryAt(3)); }, 0, {}, 3},
      {"4096 index entries", [](auto& f) { SetWord(f, formats::kEntryCountOffset, 4096); f.resize(EntryAt(4096) + 10); }, -1, {}, 0},
      {"65535 index entries", [](auto& f) { SetWord(f, formats::kEntryCountOffset, 65535); }, -1, {}, 0},
      {"more entries than the file holds", [](auto& f) { SetWord(f, formats::kEntryCountOffset, 40); }, -1, {}, 0},
      {"auxiliary table past the end", [](auto& f) {
         // A table of one word (2 bytes) that starts at the last byte ends one byte past the file.
         SetWord(f, formats::kAuxiliaryWordsOffset, 1);
         SetLong(f, formats::kAuxiliaryPositionOffset, static_cast<uint32_t>(f.size() - 1));
       }, -1, {}, 0},
      {"auxiliary table at position 4 GB", [](auto& f) { SetLong(f, formats::kAuxiliaryPositionOffset, 0xFFFFFFFF); }, -1, {}, 0},
      {"auxiliary table of 65535 words", [](auto& f) { SetWord(f, formats::kAuxiliaryWordsOffset, 65535); }, -1, {}, 0},
      {"auxiliary table inside the file", [](auto& f) {
         // A table of 100 words at position 0 lies wholly inside the file, overlapping the header,
         // and the file opens with all three messages kept.
         SetWord(f, formats::kAuxiliaryWordsOffset, 100);
         SetLong(f, formats::kAuxiliaryPositionOffset, 0);
       }, 0, all, 0},
      {"scale 0", [](auto& f) { SetWord(f, formats::kModelOffset + 2 * 257, 0); }, -1, {}, 0},
      {"scale negative", [](auto& f) { SetWord(f, formats::kModelOffset + 2 * 257, 0x8000); }, -1, {}, 0},
      {"256 characters", [](auto& f) { SetWord(f, EntryAt(1) + 2, 256); }, 0, {1, 3}, 1},
      {"255 characters of garbage", [](auto& f) { SetWord(f, EntryAt(1) + 2, 255); }, 0, all, 0},
      {"10241 compressed bytes", [](auto& f) { SetWord(f, EntryAt(0) + 4, 10241); f.resize(f.size() + 20000); }, 0, {2, 3}, 1},
      {"10240 compressed bytes", [](auto& f) { SetWord(f, EntryAt(0) + 4, 10240); f.resize(f.size() + 20000); }, 0, all, 0},
      {"text one byte past the end", [](auto& f) { SetWord(f, EntryAt(2) + 4, static_cast<uint16_t>(f.size() - TextPosition(f, 2) + 1)); }, 0, {1, 2}, 1},
      {"text placed at 4 GB", [](auto& f) { SetLong(f, EntryAt(0) + 8, 0xFFFFFFFF); }, 0, {2, 3}, 1},
      {"number 0 and 65535", [](auto& f) { SetWord(f, EntryAt(0), 0); SetWord(f, EntryAt(1), 65535); }, 0, {3}, 2},
      {"a failing first entry of a number leaves the second",
       [](auto& f) { SetWord(f, EntryAt(1), 1); SetWord(f, EntryAt(0) + 2, 300); }, 0, {1, 3}, 1},
      {"model garbled", [](auto& f) {
         // The model and texts cases still open the file and keep every number. Whatever bytes the
         // decoder yields, the length check after the open still applies to them.
         for (std::size_t i = 0; i < 256; ++i) SetWord(f, formats::kModelOffset + 2 * i, static_cast<uint16_t>(i * 7919));
       }, 0, all, 0},
      {"texts garbled", [](auto& f) { for (std::size_t i = TextPosition(f, 0); i < f.size(); ++i) f[i] ^= 0x5A; }, 0, all, 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy of base, so no case sees another's damage.
    std::vector<uint8_t> file = base;
    c.change(file);
    // In the renumbering case, entry 1 also gets number 1 and entry 0 claims 300 characters. Entry
    // 0 is skipped and number 1 is read from entry 1, which gives held {1, 3} and skipped 1.
    ASSERT_EQ(OpenMessageFile(Write(file)), c.opened);
    EXPECT_EQ(HeldMessageNumbers(), c.held);
    EXPECT_EQ(service::SkippedIndexEntries(), c.skipped);
    // Whatever the entries hold, a text never comes out longer than 255.
    for (uint16_t number : HeldMessageNumbers()) EXPECT_LE(ReadMessage(number).value_or("").size(), 255u);
    // Closing here means a refused open in the next case starts with no file held, so its expected
    // empty list does not depend on what a failed open does to a file already open.
    CloseMessageFile();
  }
}

// Files of random bytes, and valid files with random bytes changed: opened
// or refused, but read without a fault (the sanitizer build watches).
TEST_F(MessageFileTest, RandomBytesNeverFault) {
  std::mt19937 random(5);
  const std::vector<uint8_t> base = CompileSource(LanguageSource("gb"));
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> file;
    // Even rounds use 0 to 2999 random bytes. Odd rounds use the gb file with 20 random positions
    // overwritten.
    if (round % 2 == 0) {
      file.resize(random() % 3000);
      for (uint8_t& byte : file) byte = static_cast<uint8_t>(random());
      if (file.size() > 10) file[9] = 0;  // fewer than 256 entries, so some are looked at
    } else {
      file = base;
      for (int k = 0; k < 20; ++k) file[random() % file.size()] = static_cast<uint8_t>(random());
    }
    // A refused file passes. For an opened one, every held number is read, and each text must stay
    // within 255 characters.
    if (OpenMessageFile(Write(file)) != 0) continue;
    for (uint16_t number : HeldMessageNumbers()) ASSERT_LE(ReadMessage(number).value_or("").size(), 255u);
  }
}

}  // namespace
