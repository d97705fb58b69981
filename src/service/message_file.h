// The message file of the language in use. It stays open, with its model,
// index and auxiliary table in memory, until another language is loaded or
// the console ends. The index is kept sorted by number, so a look-up is a
// binary search rather than a walk through every entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace service {

// 0 when opened; -1 when the file cannot be opened or its header fails the
// checks; -2 when memory for its tables cannot be had. A file already open
// is closed first. Index entries that fail their checks are skipped; of two
// entries with one number the first that passes counts.
int OpenMessageFile(const std::string& path);

// The text of a message held by the open file (escapes applied, at most 255
// characters), or nullopt when the file does not hold it or none is open.
std::optional<std::string> ReadMessage(uint16_t number);

// The numbers the open file holds, ascending.
std::vector<uint16_t> HeldMessageNumbers();

// Index entries of the open file that failed their checks and were skipped.
int SkippedIndexEntries();

void CloseMessageFile();

}  // namespace service
