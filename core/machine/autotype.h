// Automatic typing: a text from the command line typed into the CPC keyboard
// matrix as a person would, one key per character at a fixed pace, once the
// firmware has had time to boot.
//
// The text is turned into keystrokes once, up front, through a fixed table
// for the AZERTY CPC keyboard (the machine runs the French ROM set): on that
// keyboard the digits and the full stop need Shift, the double quote is the
// unshifted 3 key. Characters without a key are left out and reported in one
// log line.
//
// Timing, in 4 MHz T-states: 3 s before the first key, which leaves the
// firmware time to reach BASIC's prompt, then each key down for 40 ms and up
// for 60 ms. The firmware scans the keyboard once every 1/50 s (79,872
// T-states), so each phase spans at least two scans and no key is missed or
// doubled. A scan reads the lines one after another over several hundred
// T-states, so Shift goes down 25 ms (more than a whole scan period) before a
// shifted key and comes up 25 ms after it: no scan can see the key without
// Shift. A shifted character thus takes 150 ms, another 100 ms. The owner
// advances the typing by each machine step's T-states, independently of the
// machine's own state: a power cycle does not restart it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "core/chips/psg.h"

namespace corvina {

struct AutotypeKey {
  uint64_t row = 0;   // keyboard line 0-9
  uint8_t bit = 0;    // 0-7
  uint8_t shift = 0;  // 1: the CPC Shift is held with the key

  friend bool operator==(const AutotypeKey&, const AutotypeKey&) = default;
};

// ShiftDown: Shift alone is held before a shifted key; ShiftUp: Shift alone
// is still held after it.
enum class AutotypeState : uint8_t { Waiting = 0, KeyDown = 1, KeyUp = 2, Done = 3, ShiftDown = 4, ShiftUp = 5 };

inline constexpr uint32_t AUTOTYPE_START_TSTATES = 12'000'000;   // 3 s
inline constexpr uint32_t AUTOTYPE_KEY_DOWN_TSTATES = 160'000;   // 40 ms
inline constexpr uint32_t AUTOTYPE_KEY_UP_TSTATES = 240'000;     // 60 ms
inline constexpr uint32_t AUTOTYPE_SHIFT_LEAD_TSTATES = 100'000;  // 25 ms, Shift alone before and after

struct Autotype {
  std::deque<AutotypeKey> keys;  // still to type, in text order
  AutotypeState state = AutotypeState::Waiting;
  uint32_t timer = AUTOTYPE_START_TSTATES;  // T-states left in the current state
  uint64_t current_row = 0;  // the key now held down
  uint8_t current_bit = 0;
  uint8_t current_shift = 0;
};

struct AutotypeTableEntry {
  char32_t character;
  AutotypeKey key;
};

// Characters and their keys. Lower-case letters are folded to upper case
// before the lookup; anything not listed has no key.
inline constexpr std::array<AutotypeTableEntry, 46> AUTOTYPE_KEYS = {{
    {U'\n', {2, 2, 0}},  {U'\r', {2, 2, 0}},  // "Return"
    {U' ', {5, 7, 0}},   {U'"', {7, 1, 0}},   // the unshifted "3" key
    {U',', {4, 6, 0}},   {U'-', {3, 0, 0}},
    {U'.', {4, 7, 1}},   // shifted ";"
    {U'0', {4, 0, 1}},   {U'1', {8, 0, 1}},   {U'2', {8, 1, 1}},   {U'3', {7, 1, 1}},
    {U'4', {7, 0, 1}},   {U'5', {6, 1, 1}},   {U'6', {6, 0, 1}},   {U'7', {5, 1, 1}},
    {U'8', {5, 0, 1}},   {U'9', {4, 1, 1}},
    {U':', {3, 7, 0}},
    {U'\u00D9', {3, 4, 0}},  {U'\u00F9', {3, 4, 0}},  // Ù and ù
    {U'A', {8, 3, 0}},   {U'B', {6, 6, 0}},   {U'C', {7, 6, 0}},   {U'D', {7, 5, 0}},
    {U'E', {7, 2, 0}},   {U'F', {6, 5, 0}},   {U'G', {6, 4, 0}},   {U'H', {5, 4, 0}},
    {U'I', {4, 3, 0}},   {U'J', {5, 5, 0}},   {U'K', {4, 5, 0}},   {U'L', {4, 4, 0}},
    {U'M', {3, 5, 0}},   {U'N', {5, 6, 0}},   {U'O', {4, 2, 0}},   {U'P', {3, 3, 0}},
    {U'Q', {8, 5, 0}},   {U'R', {6, 2, 0}},   {U'S', {7, 4, 0}},   {U'T', {6, 3, 0}},
    {U'U', {5, 2, 0}},   {U'V', {6, 7, 0}},   {U'W', {8, 7, 0}},   {U'X', {7, 7, 0}},
    {U'Y', {5, 3, 0}},   {U'Z', {7, 3, 0}},
}};

// The key that types `character`, if any.
std::optional<AutotypeKey> find_autotype_key(char32_t character);

// Builds the typing queue from a UTF-8 text. Characters without a key are
// left out and listed in one log line. Invalid UTF-8 is read as U+FFFD for
// each broken sequence, which has no key.
Autotype parse_autotype_text(std::string_view text);

// Advances the typing by one machine step's T-states, going through as many
// key presses and releases as that time covers.
void autotype_tick(Autotype& autotype, Psg& psg, uint32_t tstates);

}  // namespace corvina
