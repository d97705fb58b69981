// Building mach.cfg images byte by byte for the tests, from the file layout:
// a version text, then little-endian words (MaxSol a long) at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace machine_config_test {

// Offsets of the fields in the file.
enum Offset : std::size_t {
  kMachNr = 5,
  kBanen = 7,
  kBNominaal = 9,
  kTarraStep = 11,
  kMaxSol = 13,
  kBouwjaar = 17,
  kVaanDelay = 19,
  kRefGew = 21,
  kMinRB = 23,
  kMaxRB = 25,
  kMinSol = 27,
  kKaartnul = 29,
  kGSpan = 31,
  kVSpan = 33,
  kGTarMax = 35,
  kNaloop = 37,
  kTeleDelay = 39,
  kSpareAfterTeleDelay = 41,
  kLosb = 43,
  kSparesAfterLosb = 45,  // two words
  kTestInfo = 49,
  kMcBakLog = 51,
  kCheckLeeg = 53,
  kSparesAfterCheckLeeg = 55,  // seven words
  kMcTest = 69,
  kFlashOnly = 71,
  kDroogTest = 73,
  kBiDirect = 75,
  kTelescoop = 77,
  kDubbelAf = 79,
  kLbs = 81,
  kBiMidAf = 83,
  kTweeRijig = 85,
  kOpwarmtijd = 87,
  kAfronden = 89,
  kIJkeenheid = 91,
  kFAfvoer = 93,
  kLowLevel = 95,
};

struct ConfigImage {
  std::vector<unsigned char> bytes;

  explicit ConfigImage(std::string_view version = "05.07", std::size_t size = 97) : bytes(size, 0) {
    for (std::size_t i = 0; i < version.size() && i < size; ++i) bytes[i] = static_cast<unsigned char>(version[i]);
  }
  ConfigImage& Word(std::size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<unsigned char>(value);
    bytes.at(offset + 1) = static_cast<unsigned char>(value >> 8);
    return *this;
  }
  ConfigImage& Long(std::size_t offset, uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
    return *this;
  }
  ConfigImage& Spares(uint16_t value) {
    Word(kSpareAfterTeleDelay, value);
    for (std::size_t i = 0; i < 2; ++i) Word(kSparesAfterLosb + 2 * i, value);
    for (std::size_t i = 0; i < 7; ++i) Word(kSparesAfterCheckLeeg + 2 * i, value);
    return *this;
  }
  uint16_t WordAt(std::size_t offset) const {
    return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
  }
};

// A machine unlike the defaults in every field, its spare words holding
// copies as a save writes them. Truncated to 95 bytes for version "04.16".
inline ConfigImage TypicalImage(std::string_view version = "05.07") {
  ConfigImage image(version, 97);
  image.Word(kMachNr, 1234).Word(kBanen, 12).Word(kBNominaal, 6).Word(kTarraStep, 50).Long(kMaxSol, 40000);
  image.Word(kBouwjaar, 2011).Word(kVaanDelay, 150).Word(kRefGew, 4500).Word(kMinRB, 120).Word(kMaxRB, 4800);
  image.Word(kMinSol, 2000).Word(kKaartnul, 30).Word(kGSpan, 7000).Word(kVSpan, 4000).Word(kGTarMax, 250);
  image.Word(kNaloop, 4500).Word(kTeleDelay, 1500).Word(kSpareAfterTeleDelay, 1500);
  image.Word(kLosb, 1).Word(kSparesAfterLosb, 1).Word(kSparesAfterLosb + 2, 1);
  image.Word(kTestInfo, 1).Word(kMcBakLog, 0).Word(kCheckLeeg, 1);
  for (std::size_t i = 0; i < 7; ++i) image.Word(kSparesAfterCheckLeeg + 2 * i, 1);
  image.Word(kMcTest, 1).Word(kFlashOnly, 0).Word(kDroogTest, 1).Word(kBiDirect, 0).Word(kTelescoop, 1);
  image.Word(kDubbelAf, 1).Word(kLbs, 0).Word(kBiMidAf, 1).Word(kTweeRijig, 1).Word(kOpwarmtijd, 1);
  image.Word(kAfronden, 1).Word(kIJkeenheid, 2).Word(kFAfvoer, 1).Word(kLowLevel, 12);
  if (version == "04.16") image.bytes.resize(95);
  return image;
}

// A drive C in a temporary directory, with its vxwork directory.
class DriveC {
 public:
  DriveC();
  const std::string& root() const { return directory_.path(); }
  std::string ConfigPath() const { return root() + "/vxwork/mach.cfg"; }
  void WriteConfig(const ConfigImage& image) const { test_support::WriteFileBytes(ConfigPath(), image.bytes); }
  ConfigImage ReadConfig() const;

 private:
  test_support::TempDir directory_;
};

}  // namespace machine_config_test
