#include "core/chips/keyboard.h"

#include <optional>

namespace corvina {

namespace {

void press(Psg& psg, MatrixPosition position) {
  psg.keyboard_matrix[position.row] &= static_cast<uint8_t>(~(1U << position.bit));
}

void release(Psg& psg, MatrixPosition position) {
  psg.keyboard_matrix[position.row] |= static_cast<uint8_t>(1U << position.bit);
}

void queue_press(Psg& psg, MatrixPosition position) { queue_key_event(psg, position.row, position.bit, true); }

MatrixPosition held_position(const LayoutKeyHold& hold) {
  return MatrixPosition{static_cast<uint8_t>(hold.row), hold.bit};
}

LayoutKeyHold hold_of(MatrixPosition position, uint8_t shift_added = 0) {
  return LayoutKeyHold{position.row, position.bit, shift_added};
}

// The AZERTY CPC keys that the layout keys reach.
constexpr MatrixPosition KEY_U_GRAVE = {3, 4};  // "ù"
constexpr MatrixPosition KEY_CARET = {3, 2};    // "^"
constexpr MatrixPosition KEY_HASH = {2, 3};     // "#"
constexpr MatrixPosition KEY_DOLLAR = {2, 6};   // "$"
constexpr MatrixPosition KEY_STAR = {2, 1};     // "*"
constexpr MatrixPosition KEY_MINUS = {3, 0};    // "-"
constexpr MatrixPosition KEY_EIGHT = {5, 0};    // "8"
constexpr MatrixPosition KEY_SIX = {6, 0};      // "6"

// Undoes what a held layout key pressed: the key itself, any press of it
// still queued, and the CPC Shift when the key had changed it.
void release_hold(Psg& psg, std::optional<LayoutKeyHold>& hold, bool release_shift) {
  if (!hold) return;  // released without a press we saw: nothing to undo
  const MatrixPosition position = held_position(*hold);
  hold.reset();
  drop_key_events(psg, position.row, position.bit);
  release(psg, position);
  if (release_shift) release(psg, CPC_SHIFT);
}

void press_layout_key(Psg& psg, LayoutKey key, bool shift) {
  switch (key) {
    case 0:
      press(psg, KEY_U_GRAVE);
      break;
    case 1:
      press(psg, KEY_CARET);
      break;
    case 2:
      if (!shift) {
        press(psg, KEY_HASH);
      } else {
        release(psg, CPC_SHIFT);
        queue_press(psg, KEY_HASH);
      }
      break;
    case 3:
      if (psg.layout_hold_3) return;  // host key repeat
      if (!shift) {
        press(psg, KEY_DOLLAR);
        psg.layout_hold_3 = hold_of(KEY_DOLLAR);
      } else {
        release(psg, CPC_SHIFT);
        queue_press(psg, KEY_STAR);
        psg.layout_hold_3 = hold_of(KEY_STAR);
      }
      break;
    case 4:
      if (psg.layout_hold_4) return;
      if (!shift) {
        press(psg, CPC_SHIFT);
        queue_press(psg, KEY_STAR);
        psg.layout_hold_4 = hold_of(KEY_STAR, 1);
      } else {
        press(psg, KEY_HASH);
        psg.layout_hold_4 = hold_of(KEY_HASH, 0);
      }
      break;
    case 5:
      // "_" alone, "8" with Shift, as the key shows on a French PC. On the
      // French CPC "_" is Shift with "-", and "8" is Shift with the 8 key
      // (the key alone gives "!"), so the host's own Shift stays as it is.
      if (psg.layout_hold_5) return;
      if (!shift) {
        press(psg, CPC_SHIFT);
        queue_press(psg, KEY_MINUS);
        psg.layout_hold_5 = hold_of(KEY_MINUS, 1);
      } else {
        press(psg, KEY_EIGHT);
        psg.layout_hold_5 = hold_of(KEY_EIGHT, 0);
      }
      break;
    case 6:
      // The French host's 6 key: "-" alone, "6" with Shift. SDL reports it as
      // the digit whatever the layout, so the keycode map alone would give the
      // CPC's 6 key, whose unshifted character is "]".
      if (psg.layout_hold_6) return;
      psg.layout_hold_6 = hold_of(shift ? KEY_SIX : KEY_MINUS);
      press(psg, shift ? KEY_SIX : KEY_MINUS);
      break;
    default:
      break;
  }
}

void release_layout_key(Psg& psg, LayoutKey key) {
  switch (key) {
    case 0:
      release(psg, KEY_U_GRAVE);
      break;
    case 1:
      release(psg, KEY_CARET);
      break;
    case 2:
      drop_key_events(psg, KEY_HASH.row, KEY_HASH.bit);
      release(psg, KEY_HASH);
      release(psg, CPC_SHIFT);
      break;
    case 3:
      release_hold(psg, psg.layout_hold_3, true);
      break;
    case 4:
      release_hold(psg, psg.layout_hold_4, psg.layout_hold_4 && psg.layout_hold_4->shift_added == 1);
      break;
    case 5:
      release_hold(psg, psg.layout_hold_5, psg.layout_hold_5 && psg.layout_hold_5->shift_added == 1);
      break;
    case 6:
      release_hold(psg, psg.layout_hold_6, false);
      break;
    default:
      break;
  }
}

}  // namespace

void set_host_key(Psg& psg, HostKey key, bool pressed) {
  if (key >= HOST_KEY_COUNT) return;
  const HostKeyPositions& entry = HOST_KEY_MATRIX[key];
  for (uint8_t i = 0; i < entry.count; ++i) {
    if (pressed) {
      press(psg, entry.positions[i]);
    } else {
      release(psg, entry.positions[i]);
    }
  }
}

void set_layout_key(Psg& psg, LayoutKey key, bool pressed, bool shift) {
  if (pressed) {
    press_layout_key(psg, key, shift);
  } else {
    release_layout_key(psg, key);
  }
}

}  // namespace corvina
