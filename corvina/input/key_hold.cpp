#include "corvina/input/key_hold.h"

#include "corvina/input/keyboard_input.h"

namespace corvina {
namespace {

bool is_press(const SDL_KeyboardEvent& key) { return key.type == SDL_KEYDOWN; }

// When this change undoes the key's last one before the firmware can have
// taken that one in.
bool must_wait(const HostKeyQueue& queue, const SDL_KeyboardEvent& key) {
  const HostKeyQueue::LastChange& last = queue.keys[static_cast<size_t>(key.keysym.scancode)];
  if (!last.known || last.pressed == is_press(key)) return false;
  return queue.clock - last.at < (last.pressed ? KEY_HOLD_TSTATES : KEY_REPRESS_TSTATES);
}

void apply_due(HostKeyQueue& queue, Machine& machine) {
  while (!queue.waiting.empty() && !must_wait(queue, queue.waiting.front())) {
    const SDL_KeyboardEvent key = queue.waiting.front();
    queue.waiting.pop_front();
    apply_key_event(machine, key);
    HostKeyQueue::LastChange& last = queue.keys[static_cast<size_t>(key.keysym.scancode)];
    // A repeat of a held key keeps the time of the first press.
    if (!last.known || last.pressed != is_press(key)) last = {true, is_press(key), queue.clock};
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
