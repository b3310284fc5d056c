#include "core/chips/psg.h"

#include <cstddef>

#include "base/check.h"

namespace corvina {

namespace {

void apply_key_event(Psg& psg, const KeyEvent& event) {
  const auto mask = static_cast<uint8_t>(1U << event.bit);
  uint8_t& line = psg.keyboard_matrix[event.row];
  line = event.pressed != 0 ? static_cast<uint8_t>(line & ~mask) : static_cast<uint8_t>(line | mask);
}

}  // namespace

// The survivors keep their order.
void run_key_events(Psg& psg, uint32_t tstates) {
  std::vector<KeyEvent>& events = psg.key_events;
  size_t kept = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    KeyEvent event = events[i];
    if (event.delay > tstates) {
      event.delay -= tstates;
      events[kept++] = event;
    } else {
      apply_key_event(psg, event);
    }
  }
  events.resize(kept);
}

void psg_write_register(Psg& psg, uint8_t r, uint8_t value) {
  CHECK(r < psg.registers.size());
  // The sound so far was made with the old register value.
  flush_psg_sound(psg);
  psg.registers[r] = value & AY_REGISTER_MASKS[r];
  // Any R13 write retriggers the envelope, even with an unchanged value.
  if (r == 13) restart_envelope(psg.sound, psg.registers[r]);
}

void flush_psg_sound(Psg& psg) {
  if (psg.sound_pending_tstates == 0) return;
  clock_sound(psg.sound, psg.registers, psg.sound_pending_tstates);
  psg.sound_pending_tstates = 0;
}

std::vector<float> take_psg_samples(Psg& psg) {
  flush_psg_sound(psg);
  return take_audio_samples(psg.sound);
}

void queue_key_event(Psg& psg, uint64_t row, uint8_t bit, bool pressed) {
  // Every caller takes its position from a fixed table; the countdown indexes
  // the matrix with it unchecked.
  CHECK(row < KEYBOARD_LINES && bit < 8);
  psg.key_events.push_back(KeyEvent{row, KEY_EVENT_DELAY_TSTATES, bit, static_cast<uint8_t>(pressed ? 1 : 0)});
}

void drop_key_events(Psg& psg, uint64_t row, uint8_t bit) {
  std::erase_if(psg.key_events, [&](const KeyEvent& event) { return event.row == row && event.bit == bit; });
}

}  // namespace corvina
