// Build-time font generator: font_gen <font.psf.gz> <font.jhf> <out.cpp>
//
// Reads the 8 x 8 console font (PSF version 1 or 2, gzip-compressed as
// Debian ships it) and a Hershey font in JHF form, and writes a C++ file
// with both as constant data (see src/platform/font_data.h). The console's
// texts are code page 437 bytes while the PSF is indexed by Unicode, so each
// code page 437 character is looked up through its Unicode code point.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/code_page_437.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- PSF ----

constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint8_t kPsf1ModeSeq = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSeq = 0xFFFE;

constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSeq = 0xFE;

constexpr char32_t kReplacementCharacter = 0xFFFD;

struct PsfFont {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  std::vector<Bytes> glyphs;
  // First glyph found for each code point; sequences (a base character
  // followed by combining marks) are ignored, the console has none.
  std::map<char32_t, int> glyph_of;
};

Bytes ReadGzipFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  Bytes bytes;
  std::array<uint8_t, 8192> chunk{};
  int got = 0;
  while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  const bool failed = got < 0;
  gzclose(file);
  if (failed) throw std::runtime_error("cannot decompress " + path);
  return bytes;
}

uint32_t ReadU32Le(const Bytes& bytes, size_t at) {
  if (at + 4 > bytes.size()) throw std::runtime_error("PSF header truncated");
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void ReadGlyphs(const Bytes& bytes, size_t at, int count, int glyph_bytes, PsfFont& font) {
  if (at + static_cast<size_t>(count) * glyph_bytes > bytes.size()) {
    throw std::runtime_error("PSF glyph data truncated");
  }
  for (int i = 0; i < count; ++i) {
    const auto begin =
        bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(i) * glyph_bytes);
    font.glyphs.emplace_back(begin, begin + glyph_bytes);
  }
}

void AddCodePoint(PsfFont& font, char32_t code_point, int glyph) {
  font.glyph_of.emplace(code_point, glyph);  // keeps the first glyph seen
}

// PSF1 table: per glyph, 16-bit little-endian code points, then optional
// sequences each introduced by 0xFFFE, ended by 0xFFFF.
void ReadPsf1UnicodeTable(const Bytes& bytes, size_t at, PsfFont& font) {
  const int count = static_cast<int>(font.glyphs.size());
  for (int glyph = 0; glyph < count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > bytes.size()) throw std::runtime_error("PSF1 Unicode table truncated");
      const uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1StartSeq) {
        in_sequence = true;
      } else if (!in_sequence) {
        AddCodePoint(font, value, glyph);
      }
    }
  }
}

// Decodes one UTF-8 character at bytes[at]; advances at.
char32_t DecodeUtf8(const Bytes& bytes, size_t& at) {
  const uint8_t lead = bytes[at++];
  int extra = 0;
  char32_t value = lead;
  if (lead >= 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if (lead >= 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= bytes.size()) throw std::runtime_error("PSF2 Unicode table truncated");
    value = value << 6 | (bytes[at++] & 0x3F);
  }
  return value;
}

// PSF2 table: per glyph, UTF-8 characters, then optional sequences each
// introduced by 0xFE, ended by 0xFF.
void ReadPsf2UnicodeTable(const Bytes& bytes, size_t at, PsfFont& font) {
  const int count = static_cast<int>(font.glyphs.size());
  for (int glyph = 0; glyph < count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at >= bytes.size()) throw std::runtime_error("PSF2 Unicode table truncated");
      const uint8_t lead = bytes[at];
      if (lead == kPsf2Separator) {
        ++at;
        break;
      }
      if (lead == kPsf2StartSeq) {
        ++at;
        in_sequence = true;
        continue;
      }
      const char32_t code_point = DecodeUtf8(bytes, at);
      if (!in_sequence) AddCodePoint(font, code_point, glyph);
    }
  }
}

// A font without a Unicode table is in the order of the PC's video ROM.
void AssumeCodePage437Order(PsfFont& font) {
  const int count = std::min<int>(256, static_cast<int>(font.glyphs.size()));
  for (int glyph = 1; glyph < count; ++glyph) {
    AddCodePoint(font, platform::kCodePage437ToUnicode[glyph], glyph);
  }
}

PsfFont ParsePsf1(const Bytes& bytes) {
  PsfFont font;
  const uint8_t mode = bytes[2];
  font.width = 8;
  font.height = bytes[3];
  font.bytes_per_row = 1;
  const int count = (mode & kPsf1Mode512) ? 512 : 256;
  ReadGlyphs(bytes, 4, count, font.height, font);
  const size_t table = 4 + static_cast<size_t>(count) * font.height;
  if (mode & (kPsf1ModeHasTab | kPsf1ModeSeq)) {
    ReadPsf1UnicodeTable(bytes, table, font);
  } else {
    AssumeCodePage437Order(font);
  }
  return font;
}

PsfFont ParsePsf2(const Bytes& bytes) {
  PsfFont font;
  const uint32_t header_size = ReadU32Le(bytes, 8);
  const uint32_t flags = ReadU32Le(bytes, 12);
  const uint32_t count = ReadU32Le(bytes, 16);
  const uint32_t glyph_bytes = ReadU32Le(bytes, 20);
  font.height = static_cast<int>(ReadU32Le(bytes, 24));
  font.width = static_cast<int>(ReadU32Le(bytes, 28));
  font.bytes_per_row = (font.width + 7) / 8;
  if (count > 65536 || glyph_bytes != static_cast<uint32_t>(font.bytes_per_row * font.height)) {
    throw std::runtime_error("PSF2 header inconsistent");
  }
  ReadGlyphs(bytes, header_size, static_cast<int>(count), static_cast<int>(glyph_bytes), font);
  const size_t table = header_size + static_cast<size_t>(count) * glyph_bytes;
  if (flags & kPsf2HasUnicodeTable) {
    ReadPsf2UnicodeTable(bytes, table, font);
  } else {
    AssumeCodePage437Order(font);
  }
  return font;
}

PsfFont ParsePsf(const Bytes& bytes) {
  if (bytes.size() >= 4 && bytes[0] == kPsf1Magic0 && bytes[1] == kPsf1Magic1) {
    return ParsePsf1(bytes);
  }
  if (bytes.size() >= 32 && ReadU32Le(bytes, 0) == kPsf2Magic) return ParsePsf2(bytes);
  throw std::runtime_error("not a PSF font");
}

using BitmapGlyph = std::array<uint8_t, 8>;

struct BitmapFont {
  std::array<BitmapGlyph, 256> glyphs{};
  int missing = 0;
};

// Picks the glyph of every code page 437 code. A code point the font lacks
// gets the font's replacement glyph (or stays empty) and is counted, so a
// different font shows up as a warning rather than breaking the build.
BitmapFont MapToCodePage437(const PsfFont& font) {
  if (font.width != 8 || font.height != 8) {
    throw std::runtime_error("the console needs an 8 x 8 font, got " + std::to_string(font.width) +
                             " x " + std::to_string(font.height));
  }
  std::optional<int> replacement;
  if (auto found = font.glyph_of.find(kReplacementCharacter); found != font.glyph_of.end()) {
    replacement = found->second;
  }
  BitmapFont result;
  for (int code = 1; code < 256; ++code) {
    const auto found = font.glyph_of.find(platform::kCodePage437ToUnicode[code]);
    std::optional<int> glyph =
        found != font.glyph_of.end() ? std::optional<int>(found->second) : replacement;
    if (found == font.glyph_of.end()) ++result.missing;
    if (!glyph) continue;
    for (int row = 0; row < 8; ++row) result.glyphs[code][row] = font.glyphs[*glyph][row];
  }
  return result;
}

// -------------------------------------------------------------- Hershey --

struct HersheyPoint {
  int x = 0;
  int y = 0;
  bool pen_up = false;
};

struct HersheyGlyph {
  int left = 0;
  int right = 0;
  std::vector<HersheyPoint> points;
};

constexpr int kHersheyOrigin = 'R';
constexpr int kStrokeFirst = 32;
constexpr size_t kHersheyCharacters = 95;  // ASCII 32..126, in file order

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// JHF: a 5-column glyph number, a 3-column vertex count (counting the bounds
// pair), then that many character pairs, each an offset from 'R'. The first
// pair is the left and right bound; " R" lifts the pen. Long glyphs may wrap
// onto the next line, so line ends inside the pairs are skipped.
std::vector<HersheyGlyph> ParseJhf(const std::string& text) {
  std::vector<HersheyGlyph> glyphs;
  size_t at = 0;
  auto skip_line_ends = [&] {
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
  };
  while (glyphs.size() < kHersheyCharacters) {
    skip_line_ends();
    if (at + 8 > text.size()) throw std::runtime_error("JHF file ends early");
    const int pairs = std::stoi(text.substr(at + 5, 3));
    if (pairs < 1) throw std::runtime_error("JHF glyph without bounds");
    at += 8;
    std::string data;
    while (static_cast<int>(data.size()) < 2 * pairs) {
      if (at >= text.size()) throw std::runtime_error("JHF glyph truncated");
      if (text[at] != '\n' && text[at] != '\r') data.push_back(text[at]);
      ++at;
    }
    HersheyGlyph glyph;
    glyph.left = data[0] - kHersheyOrigin;
    glyph.right = data[1] - kHersheyOrigin;
    for (size_t i = 2; i + 1 < data.size(); i += 2) {
      if (data[i] == ' ' && data[i + 1] == 'R') {
        glyph.points.push_back({0, 0, true});
      } else {
        glyph.points.push_back({data[i] - kHersheyOrigin, data[i + 1] - kHersheyOrigin, false});
      }
    }
    glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

// The full stop and the comma of the sans-serif font sit three units above
// the digits' baseline, so "5.000" showed its point at mid-height. They are
// lowered until the full stop rests on the baseline of the digit 0 (the
// comma keeps its tail below it), as the large weights need.
int LowestY(const HersheyGlyph& glyph) {
  int lowest = 0;
  for (const HersheyPoint& point : glyph.points)
    if (!point.pen_up) lowest = std::max(lowest, point.y);
  return lowest;
}

void SetPointsOnTheBaseline(std::vector<HersheyGlyph>& glyphs) {
  HersheyGlyph& stop = glyphs['.' - kStrokeFirst];
  const int drop = LowestY(glyphs['0' - kStrokeFirst]) - LowestY(stop);
  if (drop <= 0) return;
  for (const char mark : {'.', ','})
    for (HersheyPoint& point : glyphs[static_cast<size_t>(mark - kStrokeFirst)].points)
      if (!point.pen_up) point.y += drop;
}

// --------------------------------------------------------------- output --

std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

void WriteBitmapFont(std::ostream& out, const BitmapFont& font) {
  out << "const std::array<BitmapGlyph, 256> kBitmapGlyphs = {{\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {{";
    for (int row = 0; row < 8; ++row) out << (row ? ", " : "") << Hex(font.glyphs[code][row]);
    out << "}},  // " << code << "\n";
  }
  out << "}};\n\n";
}

void WriteStrokeFont(std::ostream& out, const std::vector<HersheyGlyph>& glyphs) {
  int min_y = 0;
  int max_y = 0;
  int first = 0;
  out << "const StrokePoint kStrokePoints[] = {\n";
  std::ostringstream table;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const HersheyGlyph& glyph = glyphs[i];
    out << "    // character " << kStrokeFirst + i << "\n";
    for (const HersheyPoint& point : glyph.points) {
      if (point.pen_up) {
        out << "    {kPenUp, 0},\n";
        continue;
      }
      out << "    {" << point.x << ", " << point.y << "},\n";
      min_y = std::min(min_y, point.y);
      max_y = std::max(max_y, point.y);
    }
    const int count = static_cast<int>(glyph.points.size());
    table << "    {" << glyph.left << ", " << glyph.right << ", " << first << ", " << count
          << "},  // " << kStrokeFirst + i << "\n";
    first += count;
  }
  out << "};\n\n";
  out << "const std::array<StrokeGlyph, kStrokeGlyphCount> kStrokeGlyphs = {{\n"
      << table.str() << "}};\n\n";
  out << "const int kStrokeMinY = " << min_y << ";\n";
  out << "const int kStrokeMaxY = " << max_y << ";\n";
}

void WriteOutput(const std::string& path, const BitmapFont& bitmap,
                 const std::vector<HersheyGlyph>& strokes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << "// Generated by tools/font_gen from the console and Hershey fonts. Do not edit.\n"
         "#include \"platform/font_data.h\"\n\n"
         "namespace gfx::font_data {\n\n";
  WriteBitmapFont(out, bitmap);
  WriteStrokeFont(out, strokes);
  out << "\n}  // namespace gfx::font_data\n";
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: font_gen <font.psf.gz> <font.jhf> <out.cpp>\n";
    return 2;
  }
  try {
    const BitmapFont bitmap = MapToCodePage437(ParsePsf(ReadGzipFile(argv[1])));
    if (bitmap.missing > 0) {
      std::cerr << "font_gen: warning: " << bitmap.missing
                << " code page 437 characters have no glyph in " << argv[1]
                << "; they show the font's replacement glyph (or nothing)\n";
    }
    std::vector<HersheyGlyph> strokes = ParseJhf(ReadTextFile(argv[2]));
    SetPointsOnTheBaseline(strokes);
    WriteOutput(argv[3], bitmap, strokes);
  } catch (const std::exception& error) {
    std::cerr << "font_gen: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
