// Writes a whole message file: header, model, index and compressed texts.
#pragma once

#include <cstdint>
#include <vector>

#include "message_source.h"

namespace msgc {

// The bytes of a message file holding the messages in the order given
// (duplicates too: the console takes the first of a number).
std::vector<uint8_t> WriteMessageFile(const std::vector<SourceMessage>& messages);

}  // namespace msgc
