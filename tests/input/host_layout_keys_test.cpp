// Every key of a host keyboard's main block, as SDL reports it (scancode,
// keycode, Shift), through the front end's key maps into the CPC matrix, and
// read back through the French firmware's own key tables: a French host types
// the legends of its keys, an English host gets the French CPC's legends.
//
// The SDL reports are those SDL 2 gives under X with `setxkbmap fr` and `us`:
// keycodes are the unshifted symbols, except the digit row, whose keycodes
// are the digits on every layout.
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/chips/keyboard.h"
#include "core/chips/psg.h"
#include "corvina/input/key_map.h"
#include "support/key_tables.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// The French firmware's character set has accented letters at these codes.
constexpr uint8_t kEAcute = 0x7B;
constexpr uint8_t kEGrave = 0x7D;
constexpr uint8_t kCCedilla = 0x5C;
constexpr uint8_t kAGrave = 0x40;
constexpr uint8_t kUGrave = 0x7C;
// The French host's dead circumflex has no symbol SDL knows.
constexpr SDL_Keycode kDeadKey = SDLK_SCANCODE_MASK;

struct HostKeyCase {
  std::string legend;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  std::optional<uint8_t> alone;       // nothing: the CPC has no such character
  std::optional<uint8_t> with_shift;
};

// One key stroke as the front end takes it: the layout key by scancode first,
// else the host key by keycode; with Shift, the host's Shift key is down first.
std::optional<uint8_t> typed(const test::KeyTranslationTables& tables, const HostKeyCase& c, bool shift,
                             bool french_host) {
  Psg psg;
  if (shift) set_host_key(psg, map_host_keycode(SDLK_LSHIFT), true);
  const LayoutKey layout_key = map_layout_scancode(c.scancode, french_host);
  if (layout_key != NO_LAYOUT_KEY) {
    set_layout_key(psg, layout_key, true, shift);
  } else {
    set_host_key(psg, map_host_keycode(c.keycode), true);
  }
  clock_psg(psg, KEY_EVENT_DELAY_TSTATES);  // queued presses land
  return test::typed_code(tables, psg.keyboard_matrix);
}

void expect_legends(const std::vector<HostKeyCase>& cases, bool french_host) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  const auto tables = test::find_key_tables(test::read_file_bytes(rom));
  ASSERT_TRUE(tables.has_value());
  for (const HostKeyCase& c : cases) {
    SCOPED_TRACE(c.legend);
    if (c.alone) {
      EXPECT_EQ(typed(*tables, c, false, french_host), c.alone) << "alone";
    }
    if (c.with_shift) {
      EXPECT_EQ(typed(*tables, c, true, french_host), c.with_shift) << "with Shift";
    }
  }
}

// Letters where QWERTY has them: the keycode is the letter, the CPC key the
// one with that letter, the CPC Shift follows the host's.
void add_letters(std::vector<HostKeyCase>& cases, const std::string& letters) {
  for (const char letter : letters) {
    const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
    cases.push_back({std::string(1, letter), scancode, static_cast<SDL_Keycode>(letter),
                     static_cast<uint8_t>(letter), static_cast<uint8_t>(letter - 'a' + 'A')});
  }
}

TEST(HostLayoutKeys, AFrenchHostTypesTheLegendsOfItsMainBlock) {
  std::vector<HostKeyCase> cases = {
      {"& 1", SDL_SCANCODE_1, SDLK_1, '&', '1'},
      {"é 2", SDL_SCANCODE_2, SDLK_2, kEAcute, '2'},
      {"\" 3", SDL_SCANCODE_3, SDLK_3, '"', '3'},
      {"' 4", SDL_SCANCODE_4, SDLK_4, '\'', '4'},
      {"( 5", SDL_SCANCODE_5, SDLK_5, '(', '5'},
      {"- 6", SDL_SCANCODE_6, SDLK_6, '-', '6'},
      {"è 7", SDL_SCANCODE_7, SDLK_7, kEGrave, '7'},
      {"_ 8", SDL_SCANCODE_8, SDLK_8, '_', '8'},
      {"ç 9", SDL_SCANCODE_9, SDLK_9, kCCedilla, '9'},
      {"à 0", SDL_SCANCODE_0, SDLK_0, kAGrave, '0'},
      {") °", SDL_SCANCODE_MINUS, SDLK_RIGHTPAREN, ')', std::nullopt},
      {"= +", SDL_SCANCODE_EQUALS, SDLK_EQUALS, '=', '+'},
      {"^ ¨", SDL_SCANCODE_LEFTBRACKET, kDeadKey, '^', std::nullopt},
      {"$ £", SDL_SCANCODE_RIGHTBRACKET, SDLK_DOLLAR, '$', std::nullopt},
      {"ù %", SDL_SCANCODE_APOSTROPHE, 0xF9, kUGrave, '%'},
      {"* µ", SDL_SCANCODE_BACKSLASH, SDLK_ASTERISK, '*', std::nullopt},
      {"< >", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, '<', '>'},
      {", ?", SDL_SCANCODE_M, SDLK_COMMA, ',', '?'},
      {"; .", SDL_SCANCODE_COMMA, SDLK_SEMICOLON, ';', '.'},
      {": /", SDL_SCANCODE_PERIOD, SDLK_COLON, ':', '/'},
      {"! §", SDL_SCANCODE_SLASH, SDLK_EXCLAIM, '!', std::nullopt},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, ' ', std::nullopt},
      // The letters that AZERTY moves; the others are where QWERTY has them.
      {"a", SDL_SCANCODE_Q, SDLK_a, 'a', 'A'},
      {"z", SDL_SCANCODE_W, SDLK_z, 'z', 'Z'},
      {"q", SDL_SCANCODE_A, SDLK_q, 'q', 'Q'},
      {"m", SDL_SCANCODE_SEMICOLON, SDLK_m, 'm', 'M'},
      {"w", SDL_SCANCODE_Z, SDLK_w, 'w', 'W'},
  };
  add_letters(cases, "ertyuiopsdfghjklxcvbn");
  expect_legends(cases, true);
}

// An English host keeps the map made for the French CPC: each key goes to the
// CPC key with its legend and the CPC Shift follows the host's, so the digits
// need Shift as on the French CPC; the 8 key is the French PC's "_ 8".
TEST(HostLayoutKeys, AnEnglishHostGetsTheFrenchCpcsLegends) {
  std::vector<HostKeyCase> cases = {
      {"1 !", SDL_SCANCODE_1, SDLK_1, '&', '1'},
      {"2 @", SDL_SCANCODE_2, SDLK_2, kEAcute, '2'},
      {"6 ^", SDL_SCANCODE_6, SDLK_6, ']', '6'},
      {"8 *", SDL_SCANCODE_8, SDLK_8, '_', '8'},
      {"0 )", SDL_SCANCODE_0, SDLK_0, kAGrave, '0'},
      {"- _", SDL_SCANCODE_MINUS, SDLK_MINUS, '-', '_'},
      {"= +", SDL_SCANCODE_EQUALS, SDLK_EQUALS, '=', '+'},
      {"; :", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, ';', '.'},
      {"' \"", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, kUGrave, '%'},
      {", <", SDL_SCANCODE_COMMA, SDLK_COMMA, ',', '?'},
      {"/ ?", SDL_SCANCODE_SLASH, SDLK_SLASH, ':', '/'},
  };
  add_letters(cases, "abcdefghijklmnopqrstuvwxyz");
  expect_legends(cases, false);
}

}  // namespace
}  // namespace corvina
