// The CDT reader on any bytes, then the deck playing what it read for a
// bounded time with the motor on: no read past the file, no unbounded
// pulse queue.
#include <cstdint>
#include <string>

#include "core/machine/tape.h"
#include "fuzz_support.h"

using namespace corvina;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TapeDeck deck;
  const Result<void> parsed = parse_cdt(deck, "fuzz.cdt", fuzz::bytes_of(data, size));
  fuzz::drop_log();
  if (!parsed.ok()) {
    FUZZ_CHECK(deck.blocks.empty() && !deck.path.has_value());
    return 0;
  }
  deck.motor = 1;
  // Steps from one T-state to a second's worth, 2,000 of them.
  uint32_t step = 1;
  for (int i = 0; i < 2000 && !deck.finished; ++i) {
    clock_tape(deck, step);
    FUZZ_CHECK(deck.pulses.size() <= TAPE_PULSE_SLICE);
    FUZZ_CHECK(deck.level <= 1);
    step = step * 7 % 4'000'000 + 1;
  }
  return 0;
}
