// The debugger console's text side: a typed line becomes a ConsoleCommand,
// and the monitor's hexadecimal arguments ("0x4000", "0xC9") become numbers.
// Also the two byte formatters of the raw memory dump.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/machine/console_command.h"

namespace corvina {

// Why a hexadecimal argument was refused. The command that met it has no
// effect.
enum class ConversionError : uint8_t {
  InvalidWordFormat,  // a word argument without the "0x" prefix
  InvalidByteFormat,  // a byte argument without the "0x" prefix
  ParseIntError,      // the digits are not a number of that width
};

// "Word string does not start with 0x", "Byte string does not start with 0x"
// or "Error while parsing from_str_radix".
std::string_view conversion_error_text(ConversionError error);

// "ConversionError : " followed by the text above.
std::string conversion_error_description(ConversionError error);

// The variant's name ("InvalidWordFormat"), for debugging output.
std::string_view conversion_error_name(ConversionError error);

std::ostream& operator<<(std::ostream& out, ConversionError error);

// Splits the line at white space (runs count as one separator); the first
// word picks the command, case-sensitively, the next two become its
// arguments and any further words are ignored.
ConsoleCommand parse_console_command(std::string_view line);

// "0x" (lower-case x), an optional "+", then 1 or more hexadecimal digits
// whose value fits the width.
Result<uint16_t, ConversionError> parse_word_argument(std::string_view text);
Result<uint8_t, ConversionError> parse_byte_argument(std::string_view text);

// One "{:02X}" string per byte.
std::vector<std::string> format_hex_bytes(std::span<const uint8_t> bytes);

// Each byte 32-126 as its character, any other as ".".
std::string printable_ascii(std::span<const uint8_t> bytes);

}  // namespace corvina
