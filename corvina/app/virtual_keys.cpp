/*
 * Updates the PSG keyboard matrix from the difference between the previous and the current key
 * set. Running set_difference both ways gives the released and the newly pressed keys. A newly
 * pressed key on a line that also had a release is queued instead of set.
 */
#include "corvina/app/virtual_keys.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace corvina {
namespace {

void set_matrix_bit(Psg& psg, const MatrixPosition& key, bool pressed) {
  if (key.row >= KEYBOARD_LINES || key.bit > 7) return;  // not a matrix position
  const auto mask = static_cast<uint8_t>(1U << key.bit);
  uint8_t& line = psg.keyboard_matrix[key.row];
  // Bits are active low: pressing clears the bit and releasing sets it, e.g. pressing bit 3 turns
  // 0xFF into 0xF7.
  line = pressed ? static_cast<uint8_t>(line & ~mask) : static_cast<uint8_t>(line | mask);
}

}  // namespace

void apply_virtual_key_changes(Psg& psg, VirtualKeySet& held, const VirtualKeySet& now_held) {
  std::vector<MatrixPosition> released;
  std::vector<MatrixPosition> pressed;
  // set_difference is only correct when both ranges are sorted by MatrixPositionOrder.
  std::set_difference(held.begin(), held.end(), now_held.begin(), now_held.end(), std::back_inserter(released),
                      MatrixPositionOrder{});
  std::set_difference(now_held.begin(), now_held.end(), held.begin(), held.end(), std::back_inserter(pressed),
                      MatrixPositionOrder{});

  std::set<uint8_t> conflict_lines;
  for (const MatrixPosition& up : released) {
    if (std::ranges::any_of(pressed, [&](const MatrixPosition& down) { return down.row == up.row; })) {
      conflict_lines.insert(up.row);
    }
  }
  for (const MatrixPosition& key : released) {
    drop_key_events(psg, key.row, key.bit);
    set_matrix_bit(psg, key, false);
  }
  for (const MatrixPosition& key : pressed) {
    drop_key_events(psg, key.row, key.bit);
    // Queued as a timed event KEY_EVENT_DELAY_TSTATES later instead of being set now.
    if (conflict_lines.contains(key.row)) {
      psg.key_events.push_back(KeyEvent{key.row, KEY_EVENT_DELAY_TSTATES, key.bit, 1});
    } else {
      set_matrix_bit(psg, key, true);
    }
  }
  held = now_held;
}

}  // namespace corvina
