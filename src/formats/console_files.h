// The console's own files under c:\vxwork: the parameter file (a copy of the
// unit's parameter block that survives a restart) and the save file (what
// the operator last chose, and the weighing log's write position). Also the
// start-up repair of truncated program files.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace formats {

constexpr const char* kParameterFile = "c:\\vxwork\\prametrs.vxw";
constexpr const char* kSaveFile = "c:\\vxwork\\save.vxw";

// Parameter file: 128 bytes of the block as received, then the valid word
// (little-endian; 1 = received from the unit, 0 = never).
struct ParameterFile {
  std::array<uint8_t, 128> block{};
  int16_t valid = 0;
};
extern ParameterFile parameter_file;

void OpenParameterFile();
void WriteParameterFile();

// Save file: 512 bytes, kept whole so that bytes the console does not use
// survive a rewrite.
class SaveRecord {
 public:
  static constexpr std::size_t kSize = 512;

  std::string ProgramFileName() const;  // offset 0, 13 bytes, zero-terminated
  void SetProgramFileName(const std::string& name);
  bool ProgramSelected() const;         // offset 13
  void SetProgramSelected(bool selected);
  std::string LanguageFileName() const; // offset 20, 13 bytes
  void SetLanguageFileName(const std::string& name);
  int16_t LogSlot() const;              // offset 33, little-endian
  void SetLogSlot(int16_t slot);

  std::array<uint8_t, kSize>& bytes() { return bytes_; }

 private:
  std::string TextAt(std::size_t offset) const;
  void SetTextAt(std::size_t offset, const std::string& text);
  std::array<uint8_t, kSize> bytes_{};
};

extern SaveRecord save_record;
// 1 when the save record differs from the save file.
extern int16_t save_changed;

void ReadSaveFile();
void WriteSaveFile();

void CheckProgramFiles();

}  // namespace formats
