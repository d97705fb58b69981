// Message files for the tests, made by the message compiler from a source
// written in the test, and the sources of the languages that come with the
// console.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "message_file_writer.h"
#include "message_source.h"
#include "support/test_support.h"

namespace message_file_test {

inline std::vector<uint8_t> CompileSource(std::string_view source) {
  const msgc::ParsedSource parsed = msgc::ParseMessageSource(source);
  if (!parsed.error.empty()) throw std::runtime_error("test source refused: " + parsed.error);
  return msgc::WriteMessageFile(parsed.messages);
}

inline void WriteMessageFile(const std::string& path, std::string_view source) {
  const std::vector<uint8_t> file = CompileSource(source);
  test_support::WriteFileBytes(path, std::vector<unsigned char>(file.begin(), file.end()));
}

// A source under lang/ of the source tree ("nl", "gb", "d").
inline std::string LanguageSource(const std::string& name) {
  return test_support::ReadFileText(std::string(ZELO_SOURCE_DIR) + "/lang/" + name + ".txt");
}

inline const char* const kLanguageSources[] = {"nl", "gb", "d"};

}  // namespace message_file_test
