/*
 * Checks the two host-key lookups. map_host_keycode turns an SDL keycode (a key's meaning) into a
 * HostKey index and gives NO_HOST_KEY for anything it does not know. map_layout_scancode turns a
 * physical scancode into one of a few layout keys, with a second argument for a French host. The
 * keycode test also checks that its expected list, and so the map, reaches every index below
 * HOST_KEY_COUNT.
 */
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "corvina/input/key_map.h"

namespace corvina {
namespace {

struct KeycodeCase {
  int32_t keycode;
  HostKey host_key;
};

TEST(HostKeyMap, EveryMappedKeycodeGivesItsIndex) {
  std::vector<KeycodeCase> cases;
  // Letters take indices 0-25 in alphabet order and digits 26-35, so SDLK_0 + 8 lands on 34.
  for (int i = 0; i < 26; ++i) cases.push_back({SDLK_a + i, static_cast<HostKey>(i)});
  for (int i = 0; i < 10; ++i) cases.push_back({SDLK_0 + i, static_cast<HostKey>(26 + i)});
  // Some indices are reached by two keycodes: SDLK_EXCLAIM shares 34 with the digit 8, and
  // SDLK_ASTERISK shares 75 with keypad multiply.
  const std::vector<KeycodeCase> named = {
      {SDLK_EXCLAIM, 34},    {SDLK_UP, 36},         {SDLK_DOWN, 37},        {SDLK_LEFT, 38},
      {SDLK_RIGHT, 39},      {SDLK_RETURN, 40},     {SDLK_BACKSPACE, 41},   {SDLK_DELETE, 42},
      {SDLK_ESCAPE, 43},     {SDLK_TAB, 44},        {SDLK_SPACE, 45},       {SDLK_CAPSLOCK, 46},
      {SDLK_LSHIFT, 47},     {SDLK_RSHIFT, 48},     {SDLK_LCTRL, 49},       {SDLK_RCTRL, 50},
      {SDLK_LALT, 51},       {SDLK_RALT, 52},       {SDLK_MINUS, 53},       {SDLK_EQUALS, 54},
      {SDLK_PLUS, 55},       {SDLK_COLON, 56},      {SDLK_SLASH, 57},       {SDLK_PERCENT, 58},
      {SDLK_COMMA, 59},      {SDLK_PERIOD, 60},     {SDLK_SEMICOLON, 61},   {SDLK_RIGHTPAREN, 62},
      {SDLK_KP_0, 63},       {SDLK_KP_1, 64},       {SDLK_KP_2, 65},        {SDLK_KP_3, 66},
      {SDLK_KP_4, 67},       {SDLK_KP_5, 68},       {SDLK_KP_6, 69},        {SDLK_KP_7, 70},
      {SDLK_KP_8, 71},       {SDLK_KP_9, 72},       {SDLK_KP_ENTER, 73},    {SDLK_KP_PERIOD, 74},
      {SDLK_KP_MULTIPLY, 75}, {SDLK_KP_DIVIDE, 76}, {SDLK_KP_EQUALS, 77},   {SDLK_KP_PLUS, 78},
      {SDLK_KP_MINUS, 79},   {SDLK_ASTERISK, 75},
  };
  cases.insert(cases.end(), named.begin(), named.end());
  for (const KeycodeCase& c : cases) {
    // SDL_GetKeyName labels a failing case with the key's readable name rather than its raw
    // number.
    SCOPED_TRACE(SDL_GetKeyName(c.keycode));
    EXPECT_EQ(map_host_keycode(c.keycode), c.host_key);
  }
  // Every index 0-79 is reached by some keycode.
  std::vector<bool> reached(HOST_KEY_COUNT, false);
  // Marks the indices the expected list names. Each of them has just been matched by
  // map_host_keycode, so no index is left without a keycode.
  for (const KeycodeCase& c : cases) reached[c.host_key] = true;
  for (uint32_t i = 0; i < HOST_KEY_COUNT; ++i) EXPECT_TRUE(reached[i]) << "HostKey " << i;
}

TEST(HostKeyMap, OtherKeycodesHaveNoIndex) {
  for (const int32_t keycode : std::vector<int32_t>{SDLK_UNKNOWN, SDLK_F1, SDLK_F12, SDLK_HOME, SDLK_QUOTE, SDLK_LEFTBRACKET,
                                SDLK_BACKQUOTE, SDLK_LGUI, SDLK_KP_00, SDLK_a - 1, SDLK_z + 1, -1}) {
    SCOPED_TRACE(keycode);
    EXPECT_EQ(map_host_keycode(keycode), NO_HOST_KEY);
  }
}

TEST(LayoutKeyMap, SixPhysicalKeys) {
  const std::vector<std::pair<int32_t, LayoutKey>> cases = {
      {SDL_SCANCODE_APOSTROPHE, 0}, {SDL_SCANCODE_LEFTBRACKET, 1},     {SDL_SCANCODE_GRAVE, 2},
      {SDL_SCANCODE_RIGHTBRACKET, 3}, {SDL_SCANCODE_NONUSBACKSLASH, 4}, {37, 5},
      {SDL_SCANCODE_7, NO_LAYOUT_KEY}, {SDL_SCANCODE_A, NO_LAYOUT_KEY}, {SDL_SCANCODE_BACKSLASH, NO_LAYOUT_KEY},
      {0, NO_LAYOUT_KEY},              {-5, NO_LAYOUT_KEY},             {100000, NO_LAYOUT_KEY},
  };
  EXPECT_EQ(SDL_SCANCODE_8, 37);
  for (const auto& [scancode, layout_key] : cases) {
    SCOPED_TRACE(scancode);
    EXPECT_EQ(map_layout_scancode(scancode), layout_key);
    // Five scancodes give the same result for either host; only the 6 key, below, depends on it.
    EXPECT_EQ(map_layout_scancode(scancode, true), layout_key) << "the same on a French host";
  }
}

// The 6 key is a layout key only on a French host, whose 6 key gives "-".
TEST(LayoutKeyMap, SixKeyOnlyOnAFrenchHost) {
  EXPECT_EQ(map_layout_scancode(SDL_SCANCODE_6, false), NO_LAYOUT_KEY);
  EXPECT_EQ(map_layout_scancode(SDL_SCANCODE_6, true), 6);
}

}  // namespace
}  // namespace corvina
