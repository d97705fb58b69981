// The texts the status line shows for what the weighing unit reports: faults,
// unit errors, bucket states and the sources of alarms and errors. Built-in
// Dutch texts; a language file replaces entries by message number. The unit
// sends codes as bytes, so every look-up is bounded: a code beyond a table
// shows a numbered text, never something read past its end.
#pragma once

#include <string>
#include <string_view>

namespace unit_link {

constexpr int kFaultTextCount = 3;        // messages 128..130
constexpr int kUnitErrorTextCount = 30;   // messages 98..127
constexpr int kBucketStateTextCount = 50; // messages 48..97
constexpr int kSourceNameCount = 16;
constexpr std::size_t kUnitTextMax = 49;  // characters an entry holds

std::string FaultText(int index);
std::string UnitErrorText(int code);
std::string BucketStateText(int code);
// Source of a bucket alarm (bucket number - 1) or of a unit error.
std::string SourceName(int index);

// Replace an entry (cut to 49 characters); out-of-range indices are ignored.
void SetFaultText(int index, std::string_view text);
void SetUnitErrorText(int code, std::string_view text);
void SetBucketStateText(int code, std::string_view text);
// Puts every entry back to its built-in text.
void ResetUnitTexts();

}  // namespace unit_link
