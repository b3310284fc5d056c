// Checks the emulator's keyboard tables against the firmware's own key
// translation tables: what the CPC types for each position, alone and with
// Shift, is the reference for the character tables and the layout keys (the
// French ROM, which the machine runs by default, and the English one).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/chips/keyboard.h"
#include "core/chips/psg.h"
#include "core/machine/autotype.h"
#include "support/key_tables.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// The French ROM's character set puts ù where ASCII has '|'.
constexpr uint8_t kFrenchUGrave = 0x7C;

// The character code that the firmware would produce for `c`.
uint8_t firmware_code(char32_t c) {
  if (c == U'\n' || c == U'\r') return 0x0D;
  if (c == U'\u00F9' || c == U'\u00D9') return kFrenchUGrave;
  if (c >= U'A' && c <= U'Z') return static_cast<uint8_t>(c - U'A' + U'a');
  return static_cast<uint8_t>(c);
}

TEST(KeyboardRomTables, AutotypeKeysTypeTheirCharacters) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  const auto tables = test::find_key_tables(test::read_file_bytes(rom));
  ASSERT_TRUE(tables.has_value());
  for (const AutotypeTableEntry& entry : AUTOTYPE_KEYS) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<uint32_t>(entry.character));
    const size_t index = entry.key.row * 8 + entry.key.bit;
    ASSERT_LT(index, 80U);
    const uint8_t typed = entry.key.shift == 1 ? tables->shifted[index] : tables->normal[index];
    EXPECT_EQ(typed, firmware_code(entry.character));
  }
}

TEST(KeyboardRomTables, ShiftedHostKeysTypeTheirKeypadCharacters) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  const auto tables = test::find_key_tables(test::read_file_bytes(rom));
  ASSERT_TRUE(tables.has_value());
  struct Case {
    HostKey key;
    char expected;
  };
  for (const Case& c : {Case{76, '/'}, Case{78, '+'}, Case{75, '*'}, Case{79, '-'}, Case{77, '='}}) {
    SCOPED_TRACE(testing::Message() << "HostKey " << int(c.key));
    Psg psg;
    set_host_key(psg, c.key, true);
    EXPECT_EQ(test::typed_code(*tables, psg.keyboard_matrix), static_cast<uint8_t>(c.expected));
  }
}

// The layout keys are a French PC keyboard's keys: with the French firmware
// each types what it shows on that keyboard, alone and with Shift, where the
// CPC has that character (the grave key's "²" and "~", the shifted "¨" and
// "£" it has not: those keys type "#", "|" and "*"). The English firmware
// reads the same matrix positions by its QWERTY legends: its column is a
// second check of every position (a wrong one would hardly give the expected
// character in both), and records what the keys type with that ROM.
TEST(KeyboardRomTables, LayoutKeysTypeTheirLegendsWithTheFrenchFirmware) {
  CORVINA_REQUIRE_TESTDATA(french_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(english_rom, "roms/cpc6128.rom");
  const auto french = test::find_key_tables(test::read_file_bytes(french_rom));
  const auto english = test::find_key_tables(test::read_file_bytes(english_rom));
  ASSERT_TRUE(french.has_value());
  ASSERT_TRUE(english.has_value());
  constexpr uint8_t kPound = 0xA3;
  struct Case {
    LayoutKey key;
    bool shift;
    uint8_t french;
    uint8_t english;
  };
  const std::vector<Case> cases = {
      {0, false, kFrenchUGrave, ';'}, {0, true, '%', '+'},  // ù %
      {1, false, '^', '@'},           {1, true, '|', '|'},  // ^ (dead key)
      {2, false, '#', ']'},           {2, true, '#', ']'},  // ²
      {3, false, '$', '\\'},          {3, true, '*', '['},  // $ £
      {4, false, '<', '{'},           {4, true, '>', '}'},  // < >
      {5, false, '_', kPound},        {5, true, '8', '('},  // _ 8
      {6, false, '-', '^'},           {6, true, '6', '&'},  // - 6 (French host only)
  };
  ASSERT_EQ(cases.size(), 2 * LAYOUT_KEY_COUNT);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LayoutKey " << int(c.key) << (c.shift ? " with Shift" : ""));
    Psg psg;
    if (c.shift) set_host_key(psg, 47, true);  // the host's own Shift key
    set_layout_key(psg, c.key, true, c.shift);
    clock_psg(psg, KEY_EVENT_DELAY_TSTATES);
    EXPECT_EQ(test::typed_code(*french, psg.keyboard_matrix), c.french) << "French firmware";
    EXPECT_EQ(test::typed_code(*english, psg.keyboard_matrix), c.english) << "English firmware";
  }
}

}  // namespace
}  // namespace corvina
