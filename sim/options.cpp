/*
 * Turns the command line into SimOptions. Each argument is checked against the list of known
 * options, its value is taken either after '=' or from the next argument, then parsed within that
 * option's range and stored. The first unknown option, missing value or bad value stops parsing
 * and returns an error text with no options. After the loop, exactly one line kind must have been
 * given unless help or version was asked for. usage_text joins the fixed option help with the
 * control-line help from control_commands.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "control_commands.h"

namespace sim {

namespace {

// from_chars accepts no leading '+' or whitespace and must consume the whole text. For example,
// "42" in 1..3600000 gives 42, while "42ms", "" and "0" give nothing.
std::optional<int64_t> parse_integer(std::string_view text, int64_t min, int64_t max) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The full check end == data + size rejects trailing text. A value outside min..max is rejected
  // even when it parsed.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

// A fraction in 0..1. strtod needs a terminated string, hence the std::string copy.
std::optional<double> parse_rate(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The negated form also rejects NaN, because every comparison with NaN is false. "0.25" passes,
  // while "1.5", "nan" and "0.2x" do not.
  if (copy.empty() || end != copy.c_str() + copy.size() || !(value >= 0.0 && value <= 1.0))
    return std::nullopt;
  return value;
}

// Like parse_rate, but with caller-given bounds. The grams options use it so that a pack offset
// may be fractional.
std::optional<double> parse_decimal(std::string_view text, double low, double high) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (copy.empty() || end != copy.c_str() + copy.size() || !(value >= low && value <= high)) return std::nullopt;
  return value;
}

// Expects MIN:MAX in milliseconds, each 1..3600000. "400:800" gives {400, 800}, "5:5" is allowed,
// and "800:400" or "400" without a colon is rejected.
std::optional<PackInterval> parse_interval(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto low = parse_integer(text.substr(0, colon), 1, 3600000);
  const auto high = parse_integer(text.substr(colon + 1), 1, 3600000);
  if (!low || !high || *high < *low) return std::nullopt;
  return PackInterval{*low, *high};
}

// Applies one option with its value; false when the value is not valid.
bool apply_option(SimOptions& options, std::string_view name, std::string_view value) {
  // Path options are stored as given without checks. A repeated option overwrites the earlier
  // value, so the last one wins.
  if (name == "--link")
    options.link_path = value;
  else if (name == "--device")
    options.device_path = value;
  else if (name == "--tcp-listen")
    options.tcp_listen = value;
  else if (name == "--trace")
    options.trace_path = value;
  else if (name == "--control")
    options.control_path = value;
  else if (name == "--protocol-version") {
    // Any 16-bit value is accepted. It is shown in status word 4.
    const auto version = parse_integer(value, 0, 0xFFFF);
    if (!version) return false;
    options.protocol_version = static_cast<uint16_t>(*version);
  } else if (name == "--seed") {
    // Capping at INT64_MAX keeps the value positive, so the cast to uint64_t does not change it.
    const auto seed = parse_integer(value, 0, INT64_MAX);
    if (!seed) return false;
    options.seed = static_cast<uint64_t>(*seed);
  } else if (name == "--drop-rate" || name == "--corrupt-rate" || name == "--short-rate" ||
             name == "--noise-rate" || name == "--trickle-rate") {
    const auto rate = parse_rate(value);
    if (!rate) return false;
    // One parse serves the five single-kind options. The reference selects the field to write, and
    // any name not matched earlier falls through to trickle.
    double& target = name == "--drop-rate"      ? options.fault_rates.drop
                     : name == "--corrupt-rate" ? options.fault_rates.corrupt
                     : name == "--short-rate"   ? options.fault_rates.shorten
                     : name == "--noise-rate"   ? options.fault_rates.noise
                                                : options.fault_rates.trickle;
    target = *rate;
  } else if (name == "--fault-rate") {
    const auto rate = parse_rate(value);
    if (!rate) return false;
    // Sets all five kinds at once and replaces any single rate given earlier. With "--drop-rate
    // 0.5 --fault-rate 0.1", drop ends at 0.1, but a single-kind option after it overrides that
    // kind.
    options.fault_rates = FaultRates{*rate, *rate, *rate, *rate, *rate};
  } else if (name == "--pack-interval") {
    const auto interval = parse_interval(value);
    if (!interval) return false;
    options.pack_interval = *interval;
  } else if (name == "--give-away" || name == "--spread") {
    // The give-away may be negative (-1000..1000 g), while the spread is limited to 0..1000 g.
    const auto grams = parse_decimal(value, name == "--give-away" ? -1000.0 : 0.0, 1000.0);
    if (!grams) return false;
    (name == "--give-away" ? options.pack_weights.give_away_g : options.pack_weights.spread_g) = *grams;
    // Any of the four pack-weight options sets drawn, which makes Production draw pack weights
    // from these values instead of its fixed 1..8 g.
    options.pack_weights.drawn = true;
  } else if (name == "--underweight-rate") {
    const auto rate = parse_rate(value);
    if (!rate) return false;
    options.pack_weights.underweight_rate = *rate;
    options.pack_weights.drawn = true;
  } else if (name == "--underweight-g") {
    const auto grams = parse_integer(value, 1, 10000);
    if (!grams) return false;
    options.pack_weights.underweight_g = *grams;
    options.pack_weights.drawn = true;
  } else if (name == "--production") {
    // Only the exact words are accepted. "ON" or "1" is a bad value.
    if (value != "on" && value != "off") return false;
    options.production = value == "on";
  } else if (name == "--calibration-wait-ms") {
    const auto wait = parse_integer(value, 0, 3600000);
    if (!wait) return false;
    options.calibration_wait_ms = *wait;
  } else if (name == "--write-ack") {
    // "byte" selects the 0xA5 acknowledgement and "status" keeps the status-block reply.
    if (value != "status" && value != "byte") return false;
    options.write_ack_byte = value == "byte";
  } else if (name == "--trickle-ms") {
    // A gap of up to one minute per byte. 0 means replies go at line rate.
    const auto gap = parse_integer(value, 0, 60000);
    if (!gap) return false;
    options.trickle_ms = *gap;
  } else {
    return false;
  }
  return true;
}

// Must name every option that apply_option handles. A name missing here is reported as unknown
// before apply_option sees it. The four flags without values are handled in parse_options instead.
bool takes_value(std::string_view name) {
  static constexpr std::string_view kWithValue[] = {"--link",
                                                    "--device",
                                                    "--tcp-listen",
                                                    "--trace",
                                                    "--control",
                                                    "--protocol-version",
                                                    "--seed",
                                                    "--drop-rate",
                                                    "--corrupt-rate",
                                                    "--short-rate",
                                                    "--noise-rate",
                                                    "--trickle-rate",
                                                    "--fault-rate",
                                                    "--pack-interval",
                                                    "--give-away",
                                                    "--spread",
                                                    "--underweight-rate",
                                                    "--underweight-g",
                                                    "--production",
                                                    "--calibration-wait-ms",
                                                    "--write-ack",
                                                    "--trickle-ms"};
  for (const auto known : kWithValue)
    if (known == name) return true;
  return false;
}

}  // namespace

// Flags can appear anywhere and be repeated. Value options are applied in order, so later ones
// override earlier ones.
ParsedOptions parse_options(std::span<const std::string_view> arguments) {
  SimOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    std::string_view value;
    bool has_value = false;
    // Only arguments starting with "--" are split. "--seed=7" becomes name "--seed" and value "7",
    // while "-h=x" stays whole and is reported as unknown.
    if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      has_value = true;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (name == "--baud-pace") {
      options.baud_pace = true;
      continue;
    }
    if (name == "--pack-after-report") {
      options.pack_after_report = true;
      continue;
    }
    // Checked before the value is looked for, so an unknown name never consumes the next argument.
    if (!takes_value(name)) return {std::nullopt, "unknown option " + std::string(name)};
    if (!has_value) {
      // The next argument is taken as the value whatever it looks like. Only running out of
      // arguments is an error, for example "--seed" given last.
      if (i + 1 >= arguments.size()) return {std::nullopt, std::string(name) + " needs a value"};
      value = arguments[++i];
    }
    // The error quotes both the option and the rejected text.
    if (!apply_option(options, name, value))
      return {std::nullopt, "bad value for " + std::string(name) + ": " + std::string(value)};
  }
  // Counts the line kinds given. Zero or more than one is an error.
  const int lines = (options.link_path.empty() ? 0 : 1) + (options.device_path.empty() ? 0 : 1) +
                    (options.tcp_listen.empty() ? 0 : 1);
  // --help and --version are exempt, so they work without a line option.
  if (!options.help && !options.version && lines != 1)
    return {std::nullopt, "give exactly one of --link PATH, --device PATH and --tcp-listen [HOST:]PORT"};
  return {options, ""};
}

// The control-line section is built from control_usage plus the tcp-drop line, so it follows the
// commands that control_commands knows.
std::string usage_text() {
  return "usage: weighunit-sim (--link PATH | --device PATH | --tcp-listen [HOST:]PORT) [options]\n"
         "\n"
         "  --link PATH              pseudo-terminal, its slave reached through the symbolic link PATH\n"
         "  --device PATH            serve a real serial device (19200 baud, 8E1)\n"
         "  --tcp-listen [HOST:]PORT be reached as through a serial device server in raw TCP mode\n"
         "                           (HOST 127.0.0.1 unless given; PORT 0 takes a free port)\n"
         "  --trace FILE             write every frame received and sent to FILE\n"
         "  --control PATH           create a FIFO at PATH that takes control lines\n"
         "  --baud-pace              receive and send at the byte rate of 19200 baud 8E1\n"
         "  --pack-after-report      the next pack waits until a live-page reply has carried the\n"
         "                           last one, so a reader that polls slowly still sees every weight\n"
         "  --protocol-version N     protocol version in status word 4 (default 3)\n"
         "  --help, --version        this text; the simulator's version\n"
         "  --drop-rate P            fraction of replies not sent\n"
         "  --corrupt-rate P         fraction of replies with a wrong checksum\n"
         "  --short-rate P           fraction of block replies one byte short\n"
         "  --noise-rate P           fraction of replies with noise after them or garbage instead\n"
         "  --trickle-rate P         fraction of the replies to commands 3, 12 and 16 sent one\n"
         "                           byte every 20 ms\n"
         "  --fault-rate P           every fault kind above at the rate P (options after it\n"
         "                           may change single kinds)\n"
         "  --seed N                 seed of the fault and production draws (default 1)\n"
         "  --pack-interval MIN:MAX  milliseconds between packs (default 400:800)\n"
         "  --give-away G            packs of gram programs drawn around target + G grams\n"
         "                           (normal distribution; default 4 once any of these is given)\n"
         "  --spread G               standard deviation of the drawn packs in grams (default 2)\n"
         "  --underweight-rate P     fraction of packs 1 to --underweight-g grams under the target\n"
         "  --underweight-g G        how far under the target such a pack may be (default 15)\n"
         "  --production on|off      start with automatic production on (default) or off\n"
         "  --calibration-wait-ms N  how long a calibration cycle waits for the weight\n"
         "                           to be placed or removed (default 5000, 0 = for ever)\n"
         "  --write-ack status|byte  answer commands 17 and 18 with a status block (default)\n"
         "                           or with the byte 0xA5, byte 23 set in the next status block\n"
         "  --trickle-ms N           send the replies to commands 3, 12 and 16 one byte\n"
         "                           every N ms (default 0: at line rate)\n"
         "\ncontrol lines:\n" +
         control_usage() +
         "  tcp-drop                 (with --tcp-listen) close the console's connection, as a network fault would\n";
}

}  // namespace sim
