/*
 * Parses one control line into a command name and words, then runs the matching entry of the
 * command table against the unit's MachineState or its production and calibration parts. Each
 * entry gives the accepted word count, a syntax line for errors and help, and an apply function
 * that parses its arguments. A false return makes apply_control_line answer with that syntax. All
 * numbers go through one parser that takes decimal or 0x hex with an optional minus sign, checked
 * against each command's range. control_usage builds the help text from the same table.
 */
#include "control_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "pack_accounting.h"

namespace sim {

namespace {

using Args = std::vector<std::string_view>;

// Built fresh for each matching command. report stays empty except for commands with something to
// tell, and is returned only when the command succeeds.
struct Context {
  WeighingUnit& unit;
  MachineState& state;
  int64_t now_ms = 0;
  std::string report;  // what the command has to tell (see ControlResult)
};

// Examples: "-0x10" gives -16 and "0XfF" gives 255. "+5", "", and values outside [min, max] give
// nullopt. A number too large for int64_t makes from_chars report out of range, which also gives
// nullopt.
std::optional<int64_t> number(std::string_view text, int64_t min, int64_t max) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // from_chars accepts a leading minus for a signed type, so without this check "--5" would parse
  // as 5.
  if (!text.empty() && text.front() == '-') return std::nullopt;
  int base = 10;
  // The prefix needs at least one digit after it. "0x" alone stays decimal, and from_chars then
  // stops at 'x' and the text is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<uint16_t> word(std::string_view text) {
  const auto value = number(text, 0, 0xFFFF);
  if (!value) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

std::optional<bool> on_off(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

std::optional<int> lane(std::string_view text) {
  if (text == "A" || text == "a") return kLaneA;
  if (text == "B" || text == "b") return kLaneB;
  return std::nullopt;
}

std::optional<std::size_t> bucket(std::string_view text) {
  const auto value = number(text, 1, kBucketCount);
  if (!value) return std::nullopt;
  // Buckets are numbered 1..kBucketCount in the text and from 0 in the arrays, so "3" gives index
  // 2.
  return static_cast<std::size_t>(*value - 1);
}

// Sets a flag from "on"/"off"; false when the word is neither.
bool set_switch(bool& target, std::string_view text) {
  // A word other than "on" or "off" leaves target unchanged.
  const auto value = on_off(text);
  if (value) target = *value;
  return value.has_value();
}

// Sets a word of lane A or B.
template <typename Field>
bool set_lane_word(Context& context, const Args& args, Field field) {
  const auto which = lane(args[0]);
  const auto value = word(args[1]);
  if (!which || !value) return false;
  context.state.lanes[static_cast<std::size_t>(*which)].*field = *value;
  return true;
}

bool apply_program(Context& context, const Args& args) {
  const auto target = word(args[0]);
  // A second word, if present, must be exactly "accumulation". "program 500" loads a plain program
  // and "program 500 accumulation" an accumulation program; either clears program_request.
  if (!target || (args.size() == 2 && args[1] != "accumulation")) return false;
  MachineState& state = context.state;
  state.program_loaded = true;
  state.program_request = false;
  state.set_weight = *target;
  state.accumulation_program = args.size() == 2;
  return true;
}

bool apply_unit_error(Context& context, const Args& args) {
  MachineState& state = context.state;
  // With one argument only "off" is accepted, and it resets unit_error to its default. With two,
  // the code and source are set and the third field to true. "unit-error 5" is refused.
  if (args.size() == 1) {
    if (args[0] != "off") return false;
    state.unit_error = UnitError{};
    return true;
  }
  const auto code = number(args[0], 0, 255);
  const auto source = number(args[1], 0, 255);
  if (!code || !source) return false;
  state.unit_error = UnitError{static_cast<uint8_t>(*code), static_cast<uint8_t>(*source), true};
  return true;
}

struct Command {
  std::string_view name;
  std::size_t min_arguments = 0;
  std::size_t max_arguments = 0;
  std::string_view syntax;
  std::string_view meaning;
  bool (*apply)(Context&, const Args&) = nullptr;
};

// Each command's position in the table is its position in the help text. The name must match
// exactly. The word count is checked against min_arguments and max_arguments before apply runs, so
// the functions index a[0] and a[1] without checks.
const std::array kCommands{
    Command{"production", 1, 1, "production on|off", "automatic packs, phase and bucket states",
            [](Context& c, const Args& a) { return set_switch(c.state.production_enabled, a[0]); }},
    Command{"pack-interval", 2, 2, "pack-interval MIN_MS MAX_MS", "time between two packs",
            [](Context& c, const Args& a) {
              const auto low = number(a[0], 1, 3600000);
              const auto high = number(a[1], 1, 3600000);
              // Both bounds lie between 1 ms and one hour. Equal bounds give a fixed interval; a
              // maximum below the minimum is refused.
              if (!low || !high || *high < *low) return false;
              c.unit.production().set_interval(PackInterval{*low, *high});
              return true;
            }},
    Command{"program", 1, 2, "program WEIGHT [accumulation]", "a program with this target is loaded",
            apply_program},
    Command{"total", 1, 1, "total N", "total count of packs (long, word 46)",
            [](Context& c, const Args& a) {
              // The range is the full 32-bit unsigned span, so "0xFFFFFFFF" is accepted.
              const auto value = number(a[0], 0, 0xFFFFFFFF);
              if (value) c.state.total_packs = static_cast<uint32_t>(*value);
              return value.has_value();
            }},
    Command{"count", 2, 2, "count A|B N", "packs delivered on a lane",
            [](Context& c, const Args& a) { return set_lane_word(c, a, &LaneCounters::packed); }},
    Command{"to-pack", 2, 2, "to-pack A|B N", "packs still to make (as command 17 items 1, 2)",
            [](Context& c, const Args& a) {
              const auto which = lane(a[0]);
              const auto value = word(a[1]);
              if (which && value) set_to_pack(c.state, *which, *value);
              return which && value;
            }},
    Command{"pack-weight", 2, 2, "pack-weight A|B W", "weight of the last pack",
            [](Context& c, const Args& a) { return set_lane_word(c, a, &LaneCounters::last_pack_weight); }},
    Command{"overweight", 2, 2, "overweight A|B G", "average over-weight, grams, signed",
            [](Context& c, const Args& a) {
              const auto which = lane(a[0]);
              const auto value = number(a[1], -32768, 32767);
              if (which && value)
                c.state.lanes[static_cast<std::size_t>(*which)].average_overweight_g =
                    static_cast<int16_t>(*value);
              return which && value;
            }},
    Command{"deliver", 2, 2, "deliver A|B W", "one pack of weight W on a lane",
            [](Context& c, const Args& a) {
              const auto which = lane(a[0]);
              const auto value = word(a[1]);
              if (!which || !value) return false;
              PackDelivery pack;
              pack.lane = *which;
              pack.weight = *value;
              // The time is cut to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
              pack.time_ms = static_cast<uint32_t>(c.now_ms);
              record_pack(c.state, pack);
              return true;
            }},
    Command{"set-weight", 1, 1, "set-weight W", "set weight (word 76)",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.set_weight = *value;
              return value.has_value();
            }},
    Command{"flags", 1, 1, "flags WORD", "status word 0 as a whole",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.flags_word = *value;
              return value.has_value();
            }},
    Command{"phase", 1, 1, "phase CODE", "phase code 0..15 (word 0 bits 8..11)",
            [](Context& c, const Args& a) {
              const auto value = number(a[0], 0, 15);
              if (value) set_phase(c.state, static_cast<uint8_t>(*value));
              return value.has_value();
            }},
    Command{"alarm", 1, 1, "alarm BITS", "bucket alarm bits (word 30)",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.alarm_bits = *value;
              return value.has_value();
            }},
    Command{"unit-error", 1, 2, "unit-error CODE SOURCE | off", "unit error (bytes 25, 27, 29)",
            apply_unit_error},
    Command{"fault", 2, 2, "fault thermal|pressure|emergency|accu on|off", "fault bits of byte 2",
            [](Context& c, const Args& a) {
              // An unknown fault name yields nullptr and the command is refused. The on/off word
              // is only examined for a known name.
              bool* target = a[0] == "thermal"     ? &c.state.thermal_fault
                             : a[0] == "pressure"  ? &c.state.pressure_low
                             : a[0] == "emergency" ? &c.state.emergency_stop
                             : a[0] == "accu"      ? &c.state.accumulation_fault
                                                   : nullptr;
              return target != nullptr && set_switch(*target, a[1]);
            }},
    Command{"emptying", 1, 1, "emptying on|off", "machine being emptied (byte 3 bit 0x08)",
            [](Context& c, const Args& a) { return set_switch(c.state.emptying, a[0]); }},
    Command{"hand", 1, 1, "hand on|off", "hand operation (byte 2 bit 0x08)",
            [](Context& c, const Args& a) { return set_switch(c.state.hand_operation, a[0]); }},
    Command{"request", 2, 2, "request parameters|program on|off", "requests of byte 3",
            [](Context& c, const Args& a) {
              bool* target = a[0] == "parameters" ? &c.state.parameter_request
                             : a[0] == "program"  ? &c.state.program_request
                                                  : nullptr;
              return target != nullptr && set_switch(*target, a[1]);
            }},
    Command{"protocol-version", 1, 1, "protocol-version N", "status word 4",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.protocol_version = *value;
              return value.has_value();
            }},
    Command{"machine-words", 0, 0, "machine-words", "machine words 0..45 to the trace: MACHINE-WORDS i=v ...",
            [](Context& c, const Args&) {
              // For example, the report reads "MACHINE-WORDS 0=12 1=0 ...", with one index=value
              // pair for every machine word.
              c.report = "MACHINE-WORDS";
              for (std::size_t i = 0; i < c.state.machine_words.size(); ++i)
                c.report += " " + std::to_string(i) + "=" + std::to_string(c.state.machine_words[i]);
              return true;
            }},
    Command{"settings-word", 2, 2, "settings-word WORD V", "word 0..63 of the settings block (type 6)",
            [](Context& c, const Args& a) {
              const auto index = number(a[0], 0, kSettingsWordCount - 1);
              const auto value = word(a[1]);
              if (index && value) c.state.settings_words[static_cast<std::size_t>(*index)] = *value;
              return index && value;
            }},
    Command{"machine-number", 1, 1, "machine-number N", "page 1 word 92 (machine word 0)",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.machine_words[machine_word::kMachineNumber] = *value;
              return value.has_value();
            }},
    Command{"outputs", 1, 1, "outputs BITS", "page 1 word 32",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.outputs = *value;
              return value.has_value();
            }},
    Command{"buckets-on", 1, 1, "buckets-on BITS", "buckets switched on (page 1 word 100)",
            [](Context& c, const Args& a) {
              const auto value = word(a[0]);
              if (value) c.state.buckets_on = *value;
              return value.has_value();
            }},
    Command{"bucket-state", 2, 2, "bucket-state BUCKET CODE", "state code of bucket 1..16",
            [](Context& c, const Args& a) {
              const auto which = bucket(a[0]);
              const auto value = number(a[1], 0, 255);
              if (which && value) c.state.bucket_states[*which] = static_cast<uint8_t>(*value);
              return which && value;
            }},
    Command{"bucket-value", 2, 2, "bucket-value BUCKET GRAMS", "page 1 value of bucket 1..16, signed",
            [](Context& c, const Args& a) {
              const auto which = bucket(a[0]);
              const auto value = number(a[1], -32768, 32767);
              if (which && value) c.state.bucket_values_g[*which] = static_cast<int16_t>(*value);
              return which && value;
            }},
    Command{"silent", 1, 1, "silent on|off", "answer nothing at all",
            [](Context& c, const Args& a) { return set_switch(c.state.silent, a[0]); }},
    Command{"ignore", 2, 2, "ignore COMMAND on|off", "answer nothing to that command (still traced)",
            [](Context& c, const Args& a) {
              const auto command = number(a[0], 0, 255);
              if (!command) return false;
              // The flag is copied to a local so a bad on/off word leaves the stored setting
              // untouched. It is written back only after set_switch succeeds.
              bool ignored = c.state.ignored_commands[static_cast<std::size_t>(*command)];
              if (!set_switch(ignored, a[1])) return false;
              c.state.ignored_commands[static_cast<std::size_t>(*command)] = ignored;
              return true;
            }},
    Command{"write-ack", 1, 1, "write-ack status|byte", "answer 17 and 18 with a status block or 0xA5",
            [](Context& c, const Args& a) {
              // Only the two listed words are accepted; "byte" selects the 0xA5 answer and
              // "status" the status block.
              if (a[0] != "status" && a[0] != "byte") return false;
              c.state.write_ack_byte = a[0] == "byte";
              return true;
            }},
    Command{"trickle", 1, 1, "trickle MS", "replies to 3, 12 and 16 one byte every MS ms (0 = off)",
            [](Context& c, const Args& a) {
              // The gap may be 0 to 60000 ms, and 0 switches trickling off.
              const auto gap = number(a[0], 0, 60000);
              if (gap) c.state.trickle_ms = *gap;
              return gap.has_value();
            }},
    Command{"calibration-weight", 1, 1, "calibration-weight placed|removed", "moves a calibration cycle on",
            [](Context& c, const Args& a) {
              // Succeeds even when no cycle is waiting at the matching step; the news then changes
              // nothing.
              if (a[0] == "placed")
                c.unit.calibration().weight_placed();
              else if (a[0] == "removed")
                c.unit.calibration().weight_removed();
              else
                return false;
              return true;
            }},
};

// Runs of spaces, tabs and CRs separate words, so " a\tb \r" gives "a" and "b", and a blank line
// gives none. The words are views into line and are valid only while it lives.
Args split_words(std::string_view line) {
  Args words;
  std::size_t position = 0;
  while (position < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", position);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    words.push_back(line.substr(start, end - start));
    position = end;
  }
  return words;
}

}  // namespace

ControlResult apply_control_line(WeighingUnit& unit, std::string_view line, int64_t now_ms) {
  Args words = split_words(line);
  // A comment needs '#' as the first character of its first word, so "#x" and "# x" are both
  // skipped. front() is safe here because split_words never yields an empty word.
  if (words.empty() || words.front().front() == '#') return {};
  const std::string_view name = words.front();
  // Removing the name makes args[0] the first argument, as every apply function expects.
  words.erase(words.begin());

  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    Context context{unit, unit.state(), now_ms, {}};
    // A wrong word count and a failed apply give the same usage answer, and in either case the
    // state is left as apply left it.
    const bool count_ok = words.size() >= command.min_arguments && words.size() <= command.max_arguments;
    if (count_ok && command.apply(context, words)) return {true, "", context.report};
    return {false, "usage: " + std::string(command.syntax), {}};
  }
  return {false, "unknown command: " + std::string(name), {}};
}

std::string control_usage() {
  std::string usage;
  for (const Command& command : kCommands) {
    std::string line = "  " + std::string(command.syntax);
    // The syntax column is padded to 42 characters, with at least two spaces before the meaning.
    // For example, "  production on|off" (19 characters) is padded to 42.
    line.resize(std::max<std::size_t>(line.size() + 2, 42), ' ');
    usage += line + std::string(command.meaning) + '\n';
  }
  return usage;
}

}  // namespace sim
