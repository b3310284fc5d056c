// The real CPC 6128 system ROM (OS and BASIC) disassembled from every byte
// offset, code and data alike: no crash, and every line is the instruction's
// own bytes followed by a mnemonic no longer than the longest one there is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/text_format.h"
#include "support/flat_bus.h"
#include "support/testdata.h"
#include "z80/disasm.h"

namespace corvina {
namespace {

// The longest mnemonics are the DD CB / FD CB copy forms of RES and SET.
constexpr std::string_view kLongestMnemonic = "LD B,RES 7,(IX-$80)";

TEST(DisassemblerRom, EveryOffsetOfTheSystemRomGivesAWellFormedLine) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128.rom");
  const std::vector<uint8_t> image = test::read_file_bytes(rom);
  ASSERT_EQ(image.size(), 32768u);
  test::FlatBus bus;
  bus.load(0x0000, image);

  for (uint32_t address = 0; address < image.size(); ++address) {
    const DisasmLine line = disassemble(bus, static_cast<uint16_t>(address));
    SCOPED_TRACE(format("{:04X}: {}", address, line.text));
    ASSERT_GE(line.length, 1);

    // The byte column: the instruction's bytes, at most one blank apart.
    std::string digits;
    size_t pos = 0;
    while (pos < line.text.size() && digits.size() < 2u * line.length) {
      if (line.text[pos] != ' ') digits += line.text[pos];
      ++pos;
    }
    std::string expected_digits;
    for (int i = 0; i < line.length; ++i) {
      expected_digits += format("{:02X}", bus.read_byte(static_cast<uint16_t>(address + i)));
    }
    ASSERT_EQ(digits, expected_digits);
    const size_t column = std::max<size_t>(14, pos);
    ASSERT_EQ(line.text.find_first_not_of(' ', pos), column) << "padding";
    ASSERT_GT(line.text.size(), column);
    ASSERT_NE(line.text[column], ' ');
    ASSERT_LE(line.text.size(), column + kLongestMnemonic.size());
  }
}

}  // namespace
}  // namespace corvina
