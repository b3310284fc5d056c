// The console's setting commands (volume, tape level, drive B, mouse, extra
// RAM, diagnostic ROM) and the trace control.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/text_format.h"
#include "core/chips/memory.h"
#include "core/debugger/console_commands.h"
#include "core/machine/machine.h"
#include "core/machine/trace.h"

namespace corvina {
namespace {

// Count that "t dump" asks for when its count is missing or is not an unsigned decimal.
constexpr uint64_t DEFAULT_TRACE_DUMP_COUNT = 32;

std::string_view without_plus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

// `level` 0-1 as a whole percentage.
long percent_of(float level) { return std::lround(static_cast<double>(level) * 100.0); }

// "vol" and "tapevol": an optional percentage sets the level, then the
// level is shown either way.
std::string run_level_command(float& level, const ConsoleCommand& command, std::string_view usage,
                              std::string_view shown) {
  // An argument that is not a number leaves `level` unchanged and prefixes the usage line; the
  // current level is shown in every case.
  std::string text;
  if (!command.first_arg.empty()) {
    const std::optional<double> percent = parse_decimal_number(command.first_arg);
    if (percent) {
      // The percentage is clamped after scaling, so "150" stores 1.0 and shows 100 %, and "-20"
      // stores 0.0.
      level = static_cast<float>(std::clamp(*percent / 100.0, 0.0, 1.0));
    } else {
      text = std::string(usage) + "\n";
    }
  }
  // lround rounds halves away from zero, so a level of 0.125 shows as 13 %.
  return text + format("{}: {} %\n", shown, percent_of(level));
}

// 1 for "on", 0 for "off", nothing for anything else.
std::optional<uint8_t> on_off_switch(std::string_view word) {
  if (word == "on") return 1;
  if (word == "off") return 0;
  return std::nullopt;
}

std::string save_trace(const Machine& machine, const std::string& file) {
  // Every trace record is formatted into one string first, then written in binary mode so the
  // bytes go out unchanged.
  const std::string dump = format_trace_dump(machine.trace, TRACE_DUMP_ALL);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return format("Can't write {}: {}\n", file, std::strerror(errno));
  const bool written = std::fwrite(dump.data(), 1, dump.size(), out) == dump.size();
  // errno is copied before fclose, which may overwrite it; the message then uses the write's error
  // if the write failed, otherwise the close's.
  const int write_errno = errno;
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    return format("Can't write {}: {}\n", file, std::strerror(!written ? write_errno : errno));
  }
  return format("{} instruction(s) written to {}\n", trace_record_count(machine.trace), file);
}

}  // namespace

std::optional<double> parse_decimal_number(std::string_view text) {
  // from_chars takes no "+"; a "-" it handles itself.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // With one '+' dropped, from_chars would accept a following '-', so "+-5" is refused here.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double value = 0.0;
  const char* end = text.data() + text.size();
  // The general format takes both fixed and exponent forms, e.g. "5e1" is 50.
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Trailing text such as "50%" fails the end check; "inf" and "nan", which from_chars accepts,
  // fail the finiteness check.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<uint64_t> parse_unsigned_decimal(std::string_view text) {
  text = without_plus(text);
  // Demanding a leading digit rejects a second '+' or a '-' left after without_plus, e.g. "++5".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // A number too large for uint64_t comes back as result_out_of_range and is refused.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string run_trace_command(Machine& machine, const ConsoleCommand& command) {
  TraceBuffer& trace = machine.trace;
  const std::string& word = command.first_arg;
  // With no word, only the current trace status is shown.
  if (word.empty()) return format_trace_status(trace) + "\n";
  if (word == "on") {
    start_trace(trace, TraceMode::On);
    return "Trace started (every instruction).\n";
  }
  if (word == "calls") {
    start_trace(trace, TraceMode::Calls);
    return "Trace started (jumps, calls and returns only).\n";
  }
  if (word == "off") {
    stop_trace(trace);
    return format("Trace stopped. {} instruction(s) kept.\n", trace_record_count(trace));
  }
  if (word == "dump") {
    // "t dump 10" asks for 10; "t dump" or "t dump x" falls back to the default of 32.
    const uint64_t count = parse_unsigned_decimal(command.second_arg).value_or(DEFAULT_TRACE_DUMP_COUNT);
    return format_trace_dump(trace, count);
  }
  if (word == "save") {
    if (command.second_arg.empty()) return "Usage: t save <file>\n";
    return save_trace(machine, command.second_arg);
  }
  return "Usage: t | t on | t calls | t off | t dump [n] | t save <file>\n";
}

std::string run_volume_command(Machine& machine, const ConsoleCommand& command) {
  return run_level_command(machine.volume, command, "Usage: vol [0-100]", "Audio volume");
}

std::string run_tape_volume_command(Machine& machine, const ConsoleCommand& command) {
  return run_level_command(machine.psg.sound.tape_amplitude, command, "Usage: tapevol [0-100]",
                           "Tape signal level");
}

std::string run_drive_b_command(Machine& machine, const ConsoleCommand& command) {
  const std::optional<uint8_t> on = on_off_switch(command.first_arg);
  if (!on) return "Usage: driveb on | driveb off\n";
  // The flag is written through the `with` callback that wraps the FDC.
  machine.fdc.with([&](Fdc& fdc) { fdc.drive_b_enabled = *on; });
  return *on != 0 ? "Drive B enabled\n" : "Drive B disabled\n";
}

std::string run_mouse_command(Machine& machine, const ConsoleCommand& command) {
  const std::optional<uint8_t> on = on_off_switch(command.first_arg);
  if (!on) return "Usage: mouse on | mouse off\n";
  machine.mouse.with([&](MouseState& mouse) { mouse.enabled = *on; });
  return *on != 0 ? "Mouse enabled\n" : "Mouse disabled\n";
}

std::string run_ram_command(Machine& machine, const ConsoleCommand& command) {
  const std::optional<uint64_t> banks = parse_unsigned_decimal(command.first_arg);
  if (!banks) return format("Usage: ram <0-{}>\n", MAX_EXTRA_RAM_BANKS);
  std::string text;
  // A count above MAX_EXTRA_RAM_BANKS is still accepted but capped, with a notice before the
  // result line.
  if (*banks > MAX_EXTRA_RAM_BANKS) {
    text = format("Extra RAM banks capped to the addressable maximum ({}).\n", MAX_EXTRA_RAM_BANKS);
  }
  const auto stored = static_cast<uint32_t>(std::min<uint64_t>(*banks, MAX_EXTRA_RAM_BANKS));
  // Only the configuration is changed here; the memory in use is not touched.
  machine.config.memory.extra_ram_banks = stored;
  return text + format("Extra RAM banks set to {} (applies at the next power cycle, \"pc\").\n", stored);
}

std::string run_diag_command(Machine& machine, const ConsoleCommand& command) {
  const std::optional<uint8_t> on = on_off_switch(command.first_arg);
  if (!on) return "Usage: diag on | diag off\n";
  // Stored as 1 or 0 from on_off_switch; as with the RAM setting, nothing else changes at once.
  machine.diag_rom_enabled = *on;
  return *on != 0 ? "Diagnostic ROM enabled (applies at the next power cycle, \"pc\").\n"
                  : "Diagnostic ROM disabled (applies at the next power cycle, \"pc\").\n";
}

}  // namespace corvina
