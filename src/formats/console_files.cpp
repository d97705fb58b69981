/*
 * Keeps the console's parameter and save records in memory and moves them to and from their files
 * on drive C, whose paths go through platform::HostPath. parameter_file, save_record and
 * save_changed are shared state: the open and read calls fill them at start-up, the write calls
 * store them whole, and any file problem goes to platform::ErrorStop. CheckProgramFiles looks
 * through the program files and rewrites a short one at full size.
 */
#include "formats/console_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/byte_order.h"
#include "platform/error_stop.h"
#include "platform/files.h"
#include "formats/weighing_program.h"

namespace formats {

ParameterFile parameter_file;
SaveRecord save_record;
int16_t save_changed = 0;

namespace {

constexpr std::size_t kParameterFileSize = 130;
constexpr std::size_t kNameSize = 13;

// Lays the record out as stored: the 128 block bytes, two zero bytes added by the resize, then the
// valid word written over those two at offset 128.
std::vector<uint8_t> ParameterFileBytes() {
  std::vector<uint8_t> contents(parameter_file.block.begin(), parameter_file.block.end());
  contents.resize(kParameterFileSize);
  bytes::write_u16_le(contents.data() + 128, static_cast<uint16_t>(parameter_file.valid));
  return contents;
}

}  // namespace

void OpenParameterFile() {
  const std::string path = platform::HostPath(kParameterFile);
  if (auto contents = platform::ReadFileBytes(path, kParameterFileSize)) {
    // A file that exists but holds fewer than 130 bytes goes to ErrorStop rather than loading part
    // of a block.
    if (contents->size() < kParameterFileSize)
      platform::ErrorStop(std::string("Error reading parameter file:") + kParameterFile);
    std::copy_n(contents->begin(), 128, parameter_file.block.begin());
    parameter_file.valid = bytes::read_i16_le(contents->data() + 128);
    return;
  }
  // No file yet: one is made from whatever block is in memory, marked as never received.
  parameter_file.valid = 0;
  if (!platform::WriteFileAtomically(path, ParameterFileBytes()).empty())
    platform::ErrorStop(std::string("CANT make parameter file") + kParameterFile);
}

void WriteParameterFile() {
  if (!platform::WriteFileAtomically(platform::HostPath(kParameterFile), ParameterFileBytes()).empty())
    platform::ErrorStop("FAULT saving parameters");
}

std::string SaveRecord::TextAt(std::size_t offset) const {
  const char* start = reinterpret_cast<const char*>(bytes_.data() + offset);
  return std::string(start, strnlen(start, kNameSize));
}

void SaveRecord::SetTextAt(std::size_t offset, const std::string& text) {
  // Clears all 13 bytes and copies at most 12, so the field always keeps a terminating zero; a
  // 17-character name is stored as its first 12 characters.
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), kNameSize, 0);
  std::memcpy(bytes_.data() + offset, text.data(), std::min(text.size(), kNameSize - 1));
}

std::string SaveRecord::ProgramFileName() const { return TextAt(0); }
void SaveRecord::SetProgramFileName(const std::string& name) { SetTextAt(0, name); }
bool SaveRecord::ProgramSelected() const { return bytes_[13] != 0; }
void SaveRecord::SetProgramSelected(bool selected) { bytes_[13] = selected ? 1 : 0; }
std::string SaveRecord::LanguageFileName() const { return TextAt(20); }
void SaveRecord::SetLanguageFileName(const std::string& name) { SetTextAt(20, name); }
int16_t SaveRecord::LogSlot() const { return bytes::read_i16_le(bytes_.data() + 33); }
void SaveRecord::SetLogSlot(int16_t slot) { bytes::write_u16_le(bytes_.data() + 33, static_cast<uint16_t>(slot)); }

void ReadSaveFile() {
  auto contents = platform::ReadFileBytes(platform::HostPath(kSaveFile), SaveRecord::kSize);
  if (!contents) {
    // No save file yet: it is written at the first opportunity.
    save_record.SetProgramSelected(false);
    save_changed = 1;
    return;
  }
  // A shorter file goes to ErrorStop; otherwise the bytes read replace the record, including bytes
  // the console does not use.
  if (contents->size() < SaveRecord::kSize) platform::ErrorStop("reading SAVE data");
  std::copy(contents->begin(), contents->end(), save_record.bytes().begin());
}

void WriteSaveFile() {
  save_changed = 0;
  if (!platform::WriteFileAtomically(platform::HostPath(kSaveFile), save_record.bytes()).empty())
    platform::ErrorStop("Writing SAVE data");
}

void CheckProgramFiles() {
  for (int i = 0; i < 100; ++i) {
    const std::string name = formats::ProgramFileName(i);
    auto contents = platform::ReadFileBytes(name, formats::kProgramRecordSize);
    if (!contents) continue;
    if (contents->size() == formats::kProgramRecordSize) return;
    // A truncated program: keep what was read of its first bytes, clear the
    // rest and mark it as an old format with a safe bucket weight.
    std::vector<uint8_t> record(formats::kProgramRecordSize, 0);
    // A 40-byte file keeps bytes 0 to 39, bytes 40 to 52 stay zero, and everything from offset 57
    // on is zero.
    std::copy_n(contents->begin(), std::min<std::size_t>(contents->size(), 53), record.begin());
    bytes::write_u16_le(record.data() + 53, 1);
    bytes::write_u16_le(record.data() + 55, 5200);
    if (!platform::WriteFileAtomically(name, record).empty()) {
      char text[32];
      // i = 7 gives "Cannot make:PRG_07.USR".
      std::snprintf(text, sizeof text, "Cannot make:PRG_%02d.USR", i);
      platform::ErrorStop(text);
    }
  }
}

}  // namespace formats
