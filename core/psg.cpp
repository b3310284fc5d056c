#include "core/psg.h"

#include <cstddef>

#include "core/check.h"

namespace corvina {

namespace {

void apply_key_event(Psg& psg, const KeyEvent& event) {
  const auto mask = static_cast<uint8_t>(1U << event.bit);
  uint8_t& line = psg.keyboard_matrix[event.row];
  line = event.pressed != 0 ? static_cast<uint8_t>(line & ~mask) : static_cast<uint8_t>(line | mask);
}

// Applies the events that fall due within `tstates`, in queue order, and
// counts the others down; the survivors keep their order.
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

}  // namespace

void clock_psg(Psg& psg, uint32_t tstates) {
  clock_sound(psg.sound, psg.registers, tstates);
  // Runs on every machine step; nearly always there is nothing queued.
  if (!psg.key_events.empty()) run_key_events(psg, tstates);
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
