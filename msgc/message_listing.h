// A message file printed back as source, so that a translator can start from
// any message file: its entries in file order, one "number<TAB>text" line
// each, escapes as stored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace msgc {

struct Listing {
  std::string source;                 // UTF-8
  std::vector<std::string> problems;  // entries skipped, and why
  bool readable = false;              // false when the header fails its checks
};

Listing ListMessageFile(std::span<const uint8_t> file);

}  // namespace msgc
