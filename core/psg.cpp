#include "core/psg.h"

namespace corvina {

void clock_psg(Psg& psg, uint32_t tstates) {
  clock_sound(psg.sound, psg.registers, tstates);
  // TODO: the key-event countdown is not written yet: queued presses never land.
}

void queue_key_event(Psg& psg, uint64_t row, uint8_t bit, bool pressed) {
  psg.key_events.push_back(KeyEvent{row, KEY_EVENT_DELAY_TSTATES, bit, static_cast<uint8_t>(pressed ? 1 : 0)});
}

}  // namespace corvina
