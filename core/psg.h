// The CPC's AY-3-8912 as the PPI drives it: the sixteen registers, the
// register latch, and the keyboard matrix that hangs off the AY's I/O port.
//
// The sound itself (tone, noise, envelope, the 44,100 Hz resampler) is the
// SoundGenerator held here as `sound`. The keyboard is ten lines of eight
// keys, active low; line 9 bits 0-6 are the joystick. Host keys whose CPC
// equivalent needs a different Shift state are applied through timed
// KeyEvents so that the firmware's scan sees the Shift change first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/sound.h"

namespace corvina {

inline constexpr uint32_t KEYBOARD_LINES = 10;
// 10 ms at 4 MHz: one firmware keyboard scan happens in between.
inline constexpr uint32_t KEY_EVENT_DELAY_TSTATES = 40'000;

// A timed press or release of one matrix position.
struct KeyEvent {
  uint64_t row = 0;     // keyboard line 0-9
  uint32_t delay = 0;   // T-states still to wait
  uint8_t bit = 0;      // 0-7
  uint8_t pressed = 0;  // 1 press, 0 release

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The matrix position that a layout-dependent host key pressed, kept so that
// its release undoes exactly that.
struct LayoutKeyHold {
  uint64_t row = 0;
  uint8_t bit = 0;
  uint8_t shift_added = 0;  // only for layout key 4: the key pressed the CPC Shift itself

  friend bool operator==(const LayoutKeyHold&, const LayoutKeyHold&) = default;
};

struct Psg {
  std::array<uint8_t, 16> registers{};  // R0-R15 as masked on write
  uint8_t selected_register = 0;        // whole byte: above 15 selects nothing
  SoundGenerator sound;
  std::array<uint8_t, KEYBOARD_LINES> keyboard_matrix = [] {
    std::array<uint8_t, KEYBOARD_LINES> lines{};
    lines.fill(0xFF);  // every key released
    return lines;
  }();
  uint8_t keyboard_line = 0;  // PPI port C bits 0-3 (0-15)
  std::vector<KeyEvent> key_events;  // in queue order
  std::optional<LayoutKeyHold> layout_hold_3;
  std::optional<LayoutKeyHold> layout_hold_4;
  std::optional<LayoutKeyHold> layout_hold_5;
};

// Advances the sound generator by one machine step's T-states, then counts
// the timed key events down and applies those that fall due, in queue order.
void clock_psg(Psg& psg, uint32_t tstates);

// Queues a press or release of one matrix position, due 40,000 T-states on.
void queue_key_event(Psg& psg, uint64_t row, uint8_t bit, bool pressed);

// Removes every queued event of one matrix position, presses and releases
// alike; the others keep their order.
void drop_key_events(Psg& psg, uint64_t row, uint8_t bit);

}  // namespace corvina
