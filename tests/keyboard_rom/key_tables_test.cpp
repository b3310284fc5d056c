// Checks the emulator's keyboard tables against the French firmware's own key
// translation tables: what the CPC types for each position, alone and with
// Shift, is the reference for the character tables and the layout keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/autotype.h"
#include "core/keyboard.h"
#include "core/psg.h"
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

// What a host key ends up pressing, once the queued events have landed.
std::vector<MatrixPosition> pressed_positions(const Psg& psg) {
  std::vector<MatrixPosition> positions;
  for (uint8_t row = 0; row < KEYBOARD_LINES; ++row) {
    for (uint8_t bit = 0; bit < 8; ++bit) {
      if ((psg.keyboard_matrix[row] & (1U << bit)) == 0) positions.push_back({row, bit});
    }
  }
  return positions;
}

// The character the firmware reads from a set of pressed positions: one key
// alone or with Shift.
std::optional<uint8_t> typed_code(const test::KeyTranslationTables& tables, const std::vector<MatrixPosition>& pressed) {
  bool shift = false;
  std::optional<MatrixPosition> key;
  for (MatrixPosition p : pressed) {
    if (p == CPC_SHIFT) {
      shift = true;
    } else if (key) {
      return std::nullopt;
    } else {
      key = p;
    }
  }
  if (!key) return std::nullopt;
  const size_t index = key->row * 8U + key->bit;
  return shift ? tables.shifted[index] : tables.normal[index];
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
    EXPECT_EQ(typed_code(*tables, pressed_positions(psg)), static_cast<uint8_t>(c.expected));
  }
}

// The six layout keys are a French PC keyboard's keys: each should type on the
// CPC what it shows on that keyboard, alone and with Shift.
TEST(KeyboardRomTables, LayoutKeysTypeWhatTheirRulesIntend) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  const auto tables = test::find_key_tables(test::read_file_bytes(rom));
  ASSERT_TRUE(tables.has_value());
  struct Case {
    LayoutKey key;
    bool shift;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {0, false, kFrenchUGrave},  // ù
      {1, false, '^'},
      {2, false, '#'},
      {3, false, '$'},
      {3, true, '*'},
      {4, false, '<'},
      {4, true, '>'},
      {5, false, '_'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LayoutKey " << int(c.key) << (c.shift ? " with Shift" : ""));
    Psg psg;
    if (c.shift) set_host_key(psg, 47, true);
    set_layout_key(psg, c.key, true, c.shift);
    clock_psg(psg, KEY_EVENT_DELAY_TSTATES);
    EXPECT_EQ(typed_code(*tables, pressed_positions(psg)), c.expected);
  }
}

}  // namespace
}  // namespace corvina
