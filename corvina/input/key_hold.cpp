#include "corvina/input/key_hold.h"

#include "core/chips/keyboard.h"
#include "core/machine/machine.h"
#include "corvina/input/keyboard_input.h"

namespace corvina {
namespace {

bool is_press(const SDL_KeyboardEvent& key) { return key.type == SDL_KEYDOWN; }

// The matrix bits (0 = down) of the keys the firmware reads with every key
// it takes: Shift and Control, both on line 2.
static_assert(CPC_SHIFT.row == CPC_CONTROL.row);
constexpr uint8_t MODIFIER_BITS = (1U << CPC_SHIFT.bit) | (1U << CPC_CONTROL.bit);

uint8_t modifier_bits(const Machine& machine) {
  return machine.psg.keyboard_matrix[CPC_SHIFT.row] & MODIFIER_BITS;
}

// When this change undoes the key's last one before the firmware can have
// taken that one in, or is a press that the firmware would still read with
// a Shift or Control just let go.
bool must_wait(const HostKeyQueue& queue, const SDL_KeyboardEvent& key) {
  if (is_press(key) && queue.modifier_up_at && queue.clock < *queue.modifier_up_at + KEY_HOLD_TSTATES) {
    return true;
  }
  const HostKeyQueue::LastChange& last = queue.keys[static_cast<size_t>(key.keysym.scancode)];
  if (!last.known || last.pressed == is_press(key)) return false;
  return queue.clock < last.at + (last.pressed ? KEY_HOLD_TSTATES : KEY_REPRESS_TSTATES);
}

void apply_due(HostKeyQueue& queue, Machine& machine) {
  while (!queue.waiting.empty() && !must_wait(queue, queue.waiting.front())) {
    const SDL_KeyboardEvent key = queue.waiting.front();
    queue.waiting.pop_front();
    const uint8_t modifiers_before = modifier_bits(machine);
    const size_t timed_before = machine.psg.key_events.size();
    apply_key_event(machine, key);
    // A bit that goes from 0 (down) to 1 (up).
    if ((~modifiers_before & modifier_bits(machine)) != 0) queue.modifier_up_at = queue.clock;
    // A layout key that changed the CPC Shift has its own key queued to
    // come down later; its hold counts from then.
    uint64_t reached = queue.clock;
    if (is_press(key) && machine.psg.key_events.size() > timed_before) reached += machine.psg.key_events.back().delay;
    HostKeyQueue::LastChange& last = queue.keys[static_cast<size_t>(key.keysym.scancode)];
    // A repeat of a held key keeps the time of the first press.
    if (!last.known || last.pressed != is_press(key)) last = {true, is_press(key), reached};
  }
}

}  // namespace

void queue_host_key(HostKeyQueue& queue, Machine& machine, const SDL_KeyboardEvent& key) {
  if (key.type != SDL_KEYDOWN && key.type != SDL_KEYUP) return;
  // Keys SDL cannot identify have no CPC meaning (apply_key_event ignores
  // them) and no place in the table.
  if (key.keysym.sym == SDLK_UNKNOWN || key.keysym.scancode <= SDL_SCANCODE_UNKNOWN ||
      key.keysym.scancode >= SDL_NUM_SCANCODES) {
    return;
  }
  queue.waiting.push_back(key);
  apply_due(queue, machine);
}

void advance_host_keys(HostKeyQueue& queue, Machine& machine, uint32_t tstates) {
  queue.clock += tstates;
  apply_due(queue, machine);
}

}  // namespace corvina
