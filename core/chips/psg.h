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

#include "core/chips/sound.h"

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
  uint8_t shift_added = 0;  // layout keys 4 and 5: the key pressed the CPC Shift itself

  friend bool operator==(const LayoutKeyHold&, const LayoutKeyHold&) = default;
};

struct Psg {
  std::array<uint8_t, 16> registers{};  // R0-R15 as masked on write
  uint8_t selected_register = 0;        // whole byte: above 15 selects nothing
  SoundGenerator sound;
  // T-states that clock_psg has not yet handed to the sound generator. The
  // generator's output depends only on its own state, the registers and the
  // tape level, so running it once for many steps gives exactly the samples
  // of running it after each step, as long as it catches up before any of
  // those inputs changes (flush_psg_sound) — and that saves a call per
  // instruction.
  uint32_t sound_pending_tstates = 0;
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
  std::optional<LayoutKeyHold> layout_hold_6;
};

// The AY keeps only the bits each register implements: fine tone periods
// are 12 bits, the noise period and the three amplitudes 5 bits, the
// envelope shape 4 bits (AY-3-8910/8912 datasheet, register array table).
inline constexpr std::array<uint8_t, 16> AY_REGISTER_MASKS = {
    0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
    0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

// Writes AY register `r` (0-15) as the chip latches it: masked, with the
// sound so far made from the old value, and R13 restarting the envelope.
void psg_write_register(Psg& psg, uint8_t r, uint8_t value);

// Runs the sound generator over the T-states clock_psg has batched up. Called
// before an AY register or the tape level changes, and before the samples
// are taken.
void flush_psg_sound(Psg& psg);

// Applies the timed key events that fall due within `tstates`, in queue
// order, and counts the others down.
void run_key_events(Psg& psg, uint32_t tstates);

// About four scan lines: keeps the batches short enough that a sample queue
// taken without a flush lags by well under a millisecond.
inline constexpr uint32_t SOUND_BATCH_TSTATES = 1024;

// Advances the sound generator by one machine step's T-states (in batches,
// see sound_pending_tstates), then counts the timed key events down and
// applies those that fall due, in queue order. Inline: it runs after every
// instruction.
inline void clock_psg(Psg& psg, uint32_t tstates) {
  psg.sound_pending_tstates += tstates;
  if (psg.sound_pending_tstates >= SOUND_BATCH_TSTATES) flush_psg_sound(psg);
  // Nearly always there is nothing queued.
  if (!psg.key_events.empty()) run_key_events(psg, tstates);
}

// Sets the tape signal's level in the mix, catching the sound up first when it
// changes. Runs after every instruction.
inline void set_tape_level(Psg& psg, float level) {
  if (psg.sound.tape_level == level) return;
  flush_psg_sound(psg);
  psg.sound.tape_level = level;
}

// Every sample up to now, oldest first; the queue is left empty.
std::vector<float> take_psg_samples(Psg& psg);

// Queues a press or release of one matrix position, due 40,000 T-states on.
void queue_key_event(Psg& psg, uint64_t row, uint8_t bit, bool pressed);

// Removes every queued event of one matrix position, presses and releases
// alike; the others keep their order.
void drop_key_events(Psg& psg, uint64_t row, uint8_t bit);

}  // namespace corvina
