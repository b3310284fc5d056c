/*
 * Turns a typed console line into a ConsoleCommand and the monitor's hex arguments into numbers.
 * parse_console_command splits the line with first_words, which finds word boundaries through
 * white_space_length, looks the first word up in COMMAND_WORDS and then re-codes "m", "b" and "w"
 * by how many arguments were given. parse_word_argument and parse_byte_argument share
 * parse_hex_argument, differing only in the upper bound and the error returned for a missing
 * prefix. The remaining functions render ConversionError values as text and format the bytes of
 * the raw memory dump.
 */
#include "core/debugger/console_parse.h"

#include <array>
#include <utility>

#include "base/text_format.h"

namespace corvina {
namespace {

// One row of the lookup table; code_of_word scans the rows in order and returns the first whose
// word matches exactly, so matching is case-sensitive.
struct CommandWord {
  std::string_view word;
  CommandCode code;
};

// Words whose code does not depend on the arguments. "m", "b" and "w" pick
// their code by argument count and are handled apart.
constexpr std::array<CommandWord, 30> COMMAND_WORDS{{
    {"h", CommandCode::Help},
    {"help", CommandCode::Help},
    {"s", CommandCode::SearchByte},
    {"j", CommandCode::Jump},
    {"n", CommandCode::Next},
    {"l", CommandCode::NextLine},
    {"f", CommandCode::FreeBreakpoint},
    {"r", CommandCode::Registers},
    {"hw", CommandCode::Hardware},
    {"g", CommandCode::Go},
    {"p", CommandCode::Pause},
    {"d", CommandCode::Disassemble},
    {"fw", CommandCode::FreeWatchpoint},
    {"disk", CommandCode::Disk},
    {"blank", CommandCode::Blank},
    {"tape", CommandCode::Tape},
    {"snap", CommandCode::Snap},
    {"snapload", CommandCode::SnapLoad},
    {"pc", CommandCode::PowerCycle},
    {"t", CommandCode::Trace},
    {"mr", CommandCode::RawMemory},
    {"vol", CommandCode::Volume},
    {"volume", CommandCode::Volume},
    {"driveb", CommandCode::DriveB},
    {"mouse", CommandCode::Mouse},
    {"ram", CommandCode::Ram},
    {"tapevol", CommandCode::TapeVolume},
    {"diag", CommandCode::Diag},
    {"m", CommandCode::ShowMemory},
    {"b", CommandCode::ListBreakpoints},
}};

// The length of the white-space character at the start of `text` in bytes,
// or 0 when it starts with anything else. White space is Unicode's
// White_Space property, so a pasted no-break or ideographic space separates
// words like an ASCII one.
size_t white_space_length(std::string_view text) {
  // Bytes are read as unsigned so that UTF-8 lead bytes above 0x7F compare correctly where char is
  // signed.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  if (text.empty()) return 0;
  const uint8_t b0 = byte(0);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  // The two-byte encodings C2 85 and C2 A0 are U+0085 and U+00A0.
  if (b0 == 0xC2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (text.size() < 3) return 0;
  // Example: E3 80 80 gives (3 << 12) | (0 << 6) | 0 = 0x3000, the ideographic space. The value is
  // built before the next check but used only after it passes.
  const uint32_t code = ((b0 & 0x0FU) << 12) | ((byte(1) & 0x3FU) << 6) | (byte(2) & 0x3FU);
  if ((b0 & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) return 0;
  const bool space = code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
                     code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
  return space ? 3 : 0;
}

// Up to three words of the line.
std::array<std::string_view, 3> first_words(std::string_view line) {
  std::array<std::string_view, 3> words{};
  size_t count = 0;
  size_t position = 0;
  // Stops after three words; missing words stay empty views, e.g. "m  0x4000" gives "m", "0x4000"
  // and "".
  while (position < line.size() && count < words.size()) {
    if (const size_t skip = white_space_length(line.substr(position)); skip != 0) {
      position += skip;
      continue;
    }
    const size_t start = position;
    while (position < line.size() && white_space_length(line.substr(position)) == 0) ++position;
    words[count++] = line.substr(start, position - start);
  }
  return words;
}

CommandCode code_of_word(std::string_view word) {
  for (const CommandWord& entry : COMMAND_WORDS) {
    if (entry.word == word) return entry.code;
  }
  return CommandCode::Unknown;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of "0x[+]digits" when it is at most `max`.
Result<uint32_t, ConversionError> parse_hex_argument(std::string_view text, uint32_t max,
                                                     ConversionError missing_prefix) {
  // Only a lower-case "0x" prefix is accepted, so "0X10" gives the missing-prefix error.
  if (text.size() < 2 || text.substr(0, 2) != "0x") return missing_prefix;
  std::string_view digits = text.substr(2);
  // One optional '+' is dropped; "0x" and "0x+" leave no digits and give ParseIntError.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return ConversionError::ParseIntError;
  // Example with max 0xFF: "0x1FF" goes 0x1, 0x1F, 0x1FF, and the last exceeds the bound, so it is
  // refused; "0x00FF" passes since leading zeros keep the value small.
  uint32_t value = 0;
  for (const char c : digits) {
    const int digit = hex_digit_value(c);
    if (digit < 0) return ConversionError::ParseIntError;
    value = value * 16 + static_cast<uint32_t>(digit);
    // Checked per digit so that a long run of digits cannot overflow.
    if (value > max) return ConversionError::ParseIntError;
  }
  return value;
}

}  // namespace

std::string_view conversion_error_text(ConversionError error) {
  switch (error) {
    case ConversionError::InvalidWordFormat:
      return "Word string does not start with 0x";
    case ConversionError::InvalidByteFormat:
      return "Byte string does not start with 0x";
    case ConversionError::ParseIntError:
      return "Error while parsing from_str_radix";
  }
  // Reached only for a value outside the three enumerators.
  return "Error while parsing from_str_radix";
}

std::string conversion_error_description(ConversionError error) {
  return "ConversionError : " + std::string(conversion_error_text(error));
}

std::string_view conversion_error_name(ConversionError error) {
  switch (error) {
    case ConversionError::InvalidWordFormat:
      return "InvalidWordFormat";
    case ConversionError::InvalidByteFormat:
      return "InvalidByteFormat";
    case ConversionError::ParseIntError:
      return "ParseIntError";
  }
  // Same fallback as conversion_error_text.
  return "ParseIntError";
}

std::ostream& operator<<(std::ostream& out, ConversionError error) {
  return out << conversion_error_name(error);
}

ConsoleCommand parse_console_command(std::string_view line) {
  const auto [word, first, second] = first_words(line);
  ConsoleCommand command;
  command.first_arg = std::string(first);
  command.second_arg = std::string(second);
  command.code = code_of_word(word);
  // "m" with a value becomes a write and "b" with an address becomes a set: "m 0x4000 0xC9" is
  // SetMemory, "b 0x4000" is SetBreakpoint.
  if (command.code == CommandCode::ShowMemory && !second.empty()) {
    command.code = CommandCode::SetMemory;
  } else if (command.code == CommandCode::ListBreakpoints && !first.empty()) {
    command.code = CommandCode::SetBreakpoint;
  } else if (word == "w") {
    command.code = first.empty() ? CommandCode::ListWatchpoints : CommandCode::SetWatchpoint;
  }
  return command;
}

Result<uint16_t, ConversionError> parse_word_argument(std::string_view text) {
  const auto value = parse_hex_argument(text, 0xFFFF, ConversionError::InvalidWordFormat);
  if (!value.ok()) return value.error();
  // The value is already at most 0xFFFF, so the narrowing cast keeps it unchanged.
  return static_cast<uint16_t>(value.value());
}

Result<uint8_t, ConversionError> parse_byte_argument(std::string_view text) {
  const auto value = parse_hex_argument(text, 0xFF, ConversionError::InvalidByteFormat);
  if (!value.ok()) return value.error();
  return static_cast<uint8_t>(value.value());
}

std::vector<std::string> format_hex_bytes(std::span<const uint8_t> bytes) {
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  for (const uint8_t byte : bytes) texts.push_back(format("{:02X}", byte));
  return texts;
}

std::string printable_ascii(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const uint8_t byte : bytes) text.push_back(byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '.');
  return text;
}

}  // namespace corvina
