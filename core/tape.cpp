#include "core/tape.h"

namespace corvina {

// TODO: the CDT reader is not written yet, so no tape can be inserted: a
// power cycle re-inserting a tape leaves the deck empty.
Result<void> load_tape_file(TapeDeck& /*deck*/, const std::string& path) {
  return make_error("Tape images are not supported yet: " + path);
}

// TODO: pulse playback is not written yet: the signal never changes, so
// nothing loads from tape.
void clock_tape(TapeDeck& /*deck*/, uint32_t /*tstates*/) {}

}  // namespace corvina
