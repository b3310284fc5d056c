/*
 * Checks the debugger console's line parser and its two argument converters against tables of
 * expected results. parse_console_command turns a raw line into a CommandCode plus at most two
 * argument words. parse_word_argument and parse_byte_argument turn a 0x-prefixed hex text into a
 * 16-bit or an 8-bit value, or into a ConversionError. The last tests pin the error texts and the
 * hex and printable-ASCII byte formatters. Each table-driven test loops over its rows with
 * SCOPED_TRACE, so a failure names the input that caused it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debugger/console_parse.h"

namespace corvina {
namespace {

// One expected parse: the input line, the command it should map to, and the first two words after
// the command word, each empty when absent.
struct ParseCase {
  std::string line;
  CommandCode code;
  std::string first_arg;
  std::string second_arg;
};

TEST(ConsoleParse, EveryCommandWordWithAndWithoutArguments) {
  // The rows fix the parser's rules. Command words match case-sensitively, so "HELP" and "M" are
  // Unknown. An empty or blank line is Unknown with no arguments, while an unknown word still
  // yields its arguments. Words past the second argument are dropped. Some words pick a code by
  // argument count: "m" alone or with one argument is ShowMemory and with two is SetMemory, and
  // "b" and "w" list with no argument but set with one.
  const std::vector<ParseCase> cases = {
      {"h", CommandCode::Help, "", ""},
      {"help", CommandCode::Help, "", ""},
      {"help me now please", CommandCode::Help, "me", "now"},
      {"", CommandCode::Unknown, "", ""},
      {"   \t ", CommandCode::Unknown, "", ""},
      {"M 0x4000", CommandCode::Unknown, "0x4000", ""},
      {"HELP", CommandCode::Unknown, "", ""},
      {"xyz 1 2", CommandCode::Unknown, "1", "2"},
      {"m", CommandCode::ShowMemory, "", ""},
      {"m 0x4000", CommandCode::ShowMemory, "0x4000", ""},
      {"m 0x4000 0x12", CommandCode::SetMemory, "0x4000", "0x12"},
      {"m 0x4000 0x12 extra words", CommandCode::SetMemory, "0x4000", "0x12"},
      {"s 0xC9", CommandCode::SearchByte, "0xC9", ""},
      {"j 0x0000", CommandCode::Jump, "0x0000", ""},
      {"n", CommandCode::Next, "", ""},
      {"l", CommandCode::NextLine, "", ""},
      {"b", CommandCode::ListBreakpoints, "", ""},
      {"b 0x0002", CommandCode::SetBreakpoint, "0x0002", ""},
      {"f 0x0002", CommandCode::FreeBreakpoint, "0x0002", ""},
      {"r", CommandCode::Registers, "", ""},
      {"hw", CommandCode::Hardware, "", ""},
      {"hw kb", CommandCode::Hardware, "kb", ""},
      {"g", CommandCode::Go, "", ""},
      {"p", CommandCode::Pause, "", ""},
      {"d 0x0000", CommandCode::Disassemble, "0x0000", ""},
      {"w", CommandCode::ListWatchpoints, "", ""},
      {"w 0xBEEF", CommandCode::SetWatchpoint, "0xBEEF", ""},
      {"fw 0xBEEF", CommandCode::FreeWatchpoint, "0xBEEF", ""},
      {"disk d.dsk", CommandCode::Disk, "d.dsk", ""},
      {"disk eject b", CommandCode::Disk, "eject", "b"},
      {"blank d.dsk B", CommandCode::Blank, "d.dsk", "B"},
      {"tape f.cdt", CommandCode::Tape, "f.cdt", ""},
      {"snap", CommandCode::Snap, "", ""},
      {"snap f.sna", CommandCode::Snap, "f.sna", ""},
      {"snapload f.sna", CommandCode::SnapLoad, "f.sna", ""},
      {"pc", CommandCode::PowerCycle, "", ""},
      {"t", CommandCode::Trace, "", ""},
      {"t dump 100", CommandCode::Trace, "dump", "100"},
      {"mr 0x1000 0x1100", CommandCode::RawMemory, "0x1000", "0x1100"},
      {"vol", CommandCode::Volume, "", ""},
      {"volume 30", CommandCode::Volume, "30", ""},
      {"driveb on", CommandCode::DriveB, "on", ""},
      {"mouse off", CommandCode::Mouse, "off", ""},
      {"ram 16", CommandCode::Ram, "16", ""},
      {"tapevol 10", CommandCode::TapeVolume, "10", ""},
      {"diag on", CommandCode::Diag, "on", ""},
      // Runs of white space, leading and trailing, and Unicode spaces
      // (no-break U+00A0, ideographic U+3000) all separate words.
      {"  m \t 0x4000    0x12  ", CommandCode::SetMemory, "0x4000", "0x12"},
      {"m\xC2\xA0" "0x4000\xE3\x80\x80" "0x12", CommandCode::SetMemory, "0x4000", "0x12"},
      // A character that is not white space stays inside its word.
      {"m\xC3\xA9 0x4000", CommandCode::Unknown, "0x4000", ""},
  };
  for (const ParseCase& c : cases) {
    // Adds the line to any failure message below, so the failing row in a long table can be
    // identified.
    SCOPED_TRACE("line \"" + c.line + "\"");
    const ConsoleCommand command = parse_console_command(c.line);
    EXPECT_EQ(command.code, c.code);
    EXPECT_EQ(command.first_arg, c.first_arg);
    EXPECT_EQ(command.second_arg, c.second_arg);
  }
}

// One expected word conversion: ok selects whether value or error is compared, and error stays
// value-initialised for rows that succeed.
struct WordCase {
  std::string text;
  bool ok;
  uint16_t value;
  ConversionError error;
};

TEST(ConsoleParse, WordArguments) {
  // The prefix check comes first: any text not starting with lowercase "0x", including "0X", bare
  // decimal and the empty string, is InvalidWordFormat. A prefixed text whose digit part is empty,
  // holds a sign "-", a space or a non-hex character, or exceeds 0xFFFF is ParseIntError. A
  // leading "+" and any number of leading zeros are accepted.
  const std::vector<WordCase> cases = {
      {"0x0", true, 0x0000, {}},
      {"0x4000", true, 0x4000, {}},
      {"0xffff", true, 0xFFFF, {}},
      {"0xBeEf", true, 0xBEEF, {}},
      {"0x+12", true, 0x0012, {}},
      {"0x0000000000000012", true, 0x0012, {}},
      {"4000", false, 0, ConversionError::InvalidWordFormat},
      {"", false, 0, ConversionError::InvalidWordFormat},
      {"0", false, 0, ConversionError::InvalidWordFormat},
      {"0X4000", false, 0, ConversionError::InvalidWordFormat},
      {"x4000", false, 0, ConversionError::InvalidWordFormat},
      {"0x", false, 0, ConversionError::ParseIntError},
      {"0x+", false, 0, ConversionError::ParseIntError},
      {"0x-1", false, 0, ConversionError::ParseIntError},
      {"0x10000", false, 0, ConversionError::ParseIntError},
      {"0xfffffffffffffffffffff", false, 0, ConversionError::ParseIntError},
      {"0x12g", false, 0, ConversionError::ParseIntError},
      {"0x 12", false, 0, ConversionError::ParseIntError},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const auto result = parse_word_argument(c.text);
    // ASSERT rather than EXPECT, so value() or error() is only read once ok() is known to match
    // the row.
    ASSERT_EQ(result.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(result.value(), c.value);
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

// Same shape as WordCase, for the 8-bit converter.
struct ByteCase {
  std::string text;
  bool ok;
  uint8_t value;
  ConversionError error;
};

TEST(ConsoleParse, ByteArguments) {
  // Bytes follow the word rules with an 8-bit limit: "0x100" (256) is ParseIntError, while
  // "0x00FF" is accepted because only the value counts, not the number of digits. "0x-0" fails
  // even though its value would be zero, so a minus sign is refused on its own.
  const std::vector<ByteCase> cases = {
      {"0x0", true, 0x00, {}},
      {"0xaa", true, 0xAA, {}},
      {"0xFF", true, 0xFF, {}},
      {"0x+7", true, 0x07, {}},
      {"0x00FF", true, 0xFF, {}},
      {"12", false, 0, ConversionError::InvalidByteFormat},
      {"", false, 0, ConversionError::InvalidByteFormat},
      {"0xx", false, 0, ConversionError::ParseIntError},
      {"0x100", false, 0, ConversionError::ParseIntError},
      {"0x", false, 0, ConversionError::ParseIntError},
      {"0x-0", false, 0, ConversionError::ParseIntError},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    const auto result = parse_byte_argument(c.text);
    ASSERT_EQ(result.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(result.value(), c.value);
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

// The texts are compared exactly, since the console shows them to the user; all three
// ConversionError values are covered for both the description and the name.
TEST(ConsoleParse, ConversionErrorTexts) {
  EXPECT_EQ(conversion_error_description(ConversionError::InvalidWordFormat),
            "ConversionError : Word string does not start with 0x");
  EXPECT_EQ(conversion_error_description(ConversionError::InvalidByteFormat),
            "ConversionError : Byte string does not start with 0x");
  EXPECT_EQ(conversion_error_description(ConversionError::ParseIntError),
            "ConversionError : Error while parsing from_str_radix");
  EXPECT_EQ(conversion_error_name(ConversionError::InvalidWordFormat), "InvalidWordFormat");
  EXPECT_EQ(conversion_error_name(ConversionError::InvalidByteFormat), "InvalidByteFormat");
  EXPECT_EQ(conversion_error_name(ConversionError::ParseIntError), "ParseIntError");
}

TEST(ConsoleParse, ByteFormatters) {
  // The bytes straddle the printable range 0x20..0x7E: 0x1F and 0x7F fall just outside it and
  // print as "." like 0x00 and 0xFF, while 0x20 prints as a space and 0x41 as "A", giving "..
  // A~..". Hex output is two uppercase digits per byte, zero-padded.
  const std::vector<uint8_t> bytes = {0x00, 0x1F, 0x20, 0x41, 0x7E, 0x7F, 0xFF};
  EXPECT_EQ(format_hex_bytes(bytes), (std::vector<std::string>{"00", "1F", "20", "41", "7E", "7F", "FF"}));
  EXPECT_EQ(printable_ascii(bytes), ".. A~..");
}

}  // namespace
}  // namespace corvina
