// The CPC keyboard as the host reaches it: the matrix key names, the fixed
// map from the front end's host key indexes to matrix positions, and the
// layout-dependent keys whose CPC equivalent depends on the host Shift state.
//
// The matrix itself (ten lines of eight keys, active low) lives in the Psg
// record, because the CPU reads it through the AY's I/O port. Line 9 bits
// 0-6 are the joystick, which the front end writes directly.
//
// Key names are the legends of the AZERTY CPC 6128 keyboard (the machine runs
// the French ROM set); a letter in brackets is the QWERTY legend of the same
// key. The positions follow the CPC 6128 user manual's keyboard matrix.
//
// Layout keys that need the CPC Shift in a different state from the host's
// change the Shift at once and queue the key itself as a KeyEvent 40,000
// T-states later, so that the firmware's 50 Hz-ish scan sees the Shift change
// before the key and does not type the wrong character.
//
// The targets are the French firmware's: its digit keys give a symbol alone
// and the digit with Shift (8 alone is "!", Shift+8 is "8"), as on a French
// PC keyboard. The English firmware reads the same positions as its QWERTY
// legends, so with it some of these keys type other symbols.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/chips/psg.h"

namespace corvina {

// The front end's index of a host key by keycode: 0-79, NO_HOST_KEY for none.
using HostKey = uint8_t;
inline constexpr HostKey NO_HOST_KEY = 255;
inline constexpr uint32_t HOST_KEY_COUNT = 80;

// The front end's index of a layout-dependent key by scancode: 0 apostrophe,
// 1 left bracket, 2 grave, 3 right bracket, 4 non-US backslash, 5 digit 8,
// 6 digit 6 of a French host layout ("-" alone, "6" with Shift);
// NO_LAYOUT_KEY for none.
using LayoutKey = uint8_t;
inline constexpr LayoutKey NO_LAYOUT_KEY = 255;
inline constexpr uint32_t LAYOUT_KEY_COUNT = 7;

struct MatrixPosition {
  uint8_t row = 0;  // keyboard line 0-9
  uint8_t bit = 0;  // 0-7

  friend bool operator==(const MatrixPosition&, const MatrixPosition&) = default;
};

inline constexpr MatrixPosition CPC_SHIFT = {2, 5};
inline constexpr MatrixPosition CPC_CONTROL = {2, 7};

// The one or two matrix positions that a host key drives.
struct HostKeyPositions {
  uint8_t count = 1;
  std::array<MatrixPosition, 2> positions{};
};

// Key names by line and bit, as the hardware status report prints them.
inline constexpr std::array<std::array<std::string_view, 8>, KEYBOARD_LINES> MATRIX_KEY_NAMES = {{
    {"Up", "Right", "Down", "f9", "f6", "f3", "Enter", "."},
    {"Left", "Copy", "f7", "f8", "f5", "f1", "f2", "f0"},
    {"Clr", "*", "Return", "#", "f4", "Shift", "$", "Ctrl"},
    {"-", ")", "^", "P", "ù", "M", "=", ":"},
    {"0", "9", "O", "I", "L", "K", ",", ";"},
    {"8", "7", "U", "Y", "H", "J", "N", "Space"},
    {"6", "5", "R", "T", "G", "F", "B", "V"},
    {"4", "3", "E", "Z (W)", "S", "D", "C", "X"},
    {"1", "2", "Escape", "A (Q)", "Tab", "Q (A)", "CapsLock", "W (Z)"},
    {"Joy A Up", "Joy A Down", "Joy A Left", "Joy A Right", "Joy A Fire 1", "Joy A Fire 2", "Joy A Fire 3",
     "Del"},
}};

namespace detail {
constexpr HostKeyPositions one(uint8_t row, uint8_t bit) { return {1, {{{row, bit}, {}}}}; }
constexpr HostKeyPositions with_shift(uint8_t row, uint8_t bit) { return {2, {{CPC_SHIFT, {row, bit}}}}; }
}  // namespace detail

// HostKey -> matrix positions. The host key (SDL 2 keycode) is noted per row.
// Letters go to the key with the same legend on the AZERTY CPC, so A goes to
// the key in the QWERTY Q position.
inline constexpr std::array<HostKeyPositions, HOST_KEY_COUNT> HOST_KEY_MATRIX = {{
    detail::one(8, 3),         // 0  a            "A (Q)"
    detail::one(6, 6),         // 1  b            "B"
    detail::one(7, 6),         // 2  c            "C"
    detail::one(7, 5),         // 3  d            "D"
    detail::one(7, 2),         // 4  e            "E"
    detail::one(6, 5),         // 5  f            "F"
    detail::one(6, 4),         // 6  g            "G"
    detail::one(5, 4),         // 7  h            "H"
    detail::one(4, 3),         // 8  i            "I"
    detail::one(5, 5),         // 9  j            "J"
    detail::one(4, 5),         // 10 k            "K"
    detail::one(4, 4),         // 11 l            "L"
    detail::one(3, 5),         // 12 m            "M"
    detail::one(5, 6),         // 13 n            "N"
    detail::one(4, 2),         // 14 o            "O"
    detail::one(3, 3),         // 15 p            "P"
    detail::one(8, 5),         // 16 q            "Q (A)"
    detail::one(6, 2),         // 17 r            "R"
    detail::one(7, 4),         // 18 s            "S"
    detail::one(6, 3),         // 19 t            "T"
    detail::one(5, 2),         // 20 u            "U"
    detail::one(6, 7),         // 21 v            "V"
    detail::one(8, 7),         // 22 w            "W (Z)"
    detail::one(7, 7),         // 23 x            "X"
    detail::one(5, 3),         // 24 y            "Y"
    detail::one(7, 3),         // 25 z            "Z (W)"
    detail::one(4, 0),         // 26 0            "0"
    detail::one(8, 0),         // 27 1            "1"
    detail::one(8, 1),         // 28 2            "2"
    detail::one(7, 1),         // 29 3            "3"
    detail::one(7, 0),         // 30 4            "4"
    detail::one(6, 1),         // 31 5            "5"
    detail::one(6, 0),         // 32 6            "6"
    detail::one(5, 1),         // 33 7            "7"
    detail::one(5, 0),         // 34 8, !         "8"
    detail::one(4, 1),         // 35 9            "9"
    detail::one(0, 0),         // 36 up           "Up"
    detail::one(0, 2),         // 37 down         "Down"
    detail::one(1, 0),         // 38 left         "Left"
    detail::one(0, 1),         // 39 right        "Right"
    detail::one(2, 2),         // 40 return       "Return"
    detail::one(9, 7),         // 41 backspace    "Del"
    detail::one(2, 0),         // 42 delete       "Clr"
    detail::one(8, 2),         // 43 escape       "Escape"
    detail::one(8, 4),         // 44 tab          "Tab"
    detail::one(5, 7),         // 45 space        "Space"
    detail::one(8, 6),         // 46 caps lock    "CapsLock"
    detail::one(2, 5),         // 47 left shift   "Shift"
    detail::one(2, 5),         // 48 right shift  "Shift"
    detail::one(2, 7),         // 49 left ctrl    "Ctrl"
    detail::one(2, 7),         // 50 right ctrl   "Ctrl"
    detail::one(1, 1),         // 51 left alt     "Copy"
    detail::one(1, 1),         // 52 right alt    "Copy"
    detail::one(3, 0),         // 53 minus        "-"
    detail::one(3, 6),         // 54 equals       "="
    detail::one(3, 6),         // 55 plus         "="
    detail::one(3, 7),         // 56 colon        ":"
    detail::one(3, 7),         // 57 slash        ":"
    detail::one(3, 4),         // 58 percent      "ù"
    detail::one(4, 6),         // 59 comma        ","
    detail::one(4, 7),         // 60 period       ";"
    detail::one(4, 7),         // 61 semicolon    ";"
    detail::one(3, 1),         // 62 right paren  ")"
    detail::one(1, 7),         // 63 keypad 0     "f0"
    detail::one(1, 5),         // 64 keypad 1     "f1"
    detail::one(1, 6),         // 65 keypad 2     "f2"
    detail::one(0, 5),         // 66 keypad 3     "f3"
    detail::one(2, 4),         // 67 keypad 4     "f4"
    detail::one(1, 4),         // 68 keypad 5     "f5"
    detail::one(0, 4),         // 69 keypad 6     "f6"
    detail::one(1, 2),         // 70 keypad 7     "f7"
    detail::one(1, 3),         // 71 keypad 8     "f8"
    detail::one(0, 3),         // 72 keypad 9     "f9"
    detail::one(0, 6),         // 73 keypad enter "Enter"
    detail::one(0, 7),         // 74 keypad .     "."
    detail::one(2, 1),         // 75 keypad *     "*"
    detail::with_shift(3, 7),  // 76 keypad /     "Shift" with ":" (/ is shifted :)
    detail::one(3, 6),         // 77 keypad =     "="
    detail::with_shift(3, 6),  // 78 keypad +     "Shift" with "=" (+ is shifted =)
    detail::one(3, 0),         // 79 keypad -     "-"
}};

// Presses (clears) or releases (sets) every matrix position of a host key.
// Keys outside 0-79 do nothing.
void set_host_key(Psg& psg, HostKey key, bool pressed);

// Applies one press or release of a layout-dependent key with the host
// Shift state (either Shift held) at the moment of the event. Keys outside
// 0-6 do nothing.
void set_layout_key(Psg& psg, LayoutKey key, bool pressed, bool shift);

}  // namespace corvina
