// The CPC's cassette deck: a CDT image ("ZXTape!", the TZX block format) read
// whole into blocks, played one block at a time as a queue of pulses while
// the motor (PPI port C bit 4) runs. Each edge pulse flips the level that the
// CPU reads on PPI port B bit 7; the level is also mixed into the sound.
//
// Modelled: the data blocks 0x10-0x14 and the pause block 0x20, with TZX
// lengths (3.5 MHz T-states) converted to the machine's 4 MHz. Not modelled:
// rewind (played blocks are consumed; inserting the file again starts over),
// loops, jumps and the other control blocks, which are skipped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvina {

// Lengths in 3.5 MHz T-states as the file gives them, pauses in ms.
struct StandardData {  // 0x10
  uint16_t pause = 0;
  std::vector<uint8_t> data;
};
struct TurboData {  // 0x11
  uint16_t pilot_length = 0;
  uint16_t sync1 = 0;
  uint16_t sync2 = 0;
  uint16_t zero_length = 0;
  uint16_t one_length = 0;
  uint16_t pilot_count = 0;
  uint8_t used_bits = 0;
  uint16_t pause = 0;
  std::vector<uint8_t> data;
};
struct PureTone {  // 0x12
  uint16_t pulse_length = 0;
  uint16_t pulse_count = 0;
};
struct PulseSequence {  // 0x13
  std::vector<uint16_t> pulse_lengths;
};
struct PureData {  // 0x14
  uint16_t zero_length = 0;
  uint16_t one_length = 0;
  uint8_t used_bits = 0;
  uint16_t pause = 0;
  std::vector<uint8_t> data;
};
struct Pause {  // 0x20
  uint16_t duration_ms = 0;  // 0 stops the tape
};
struct Skipped {};  // every other known block

using TapeBlock = std::variant<StandardData, TurboData, PureTone, PulseSequence, PureData, Pause, Skipped>;

enum : uint32_t { TAPE_PULSE_EDGE = 0, TAPE_PULSE_PAUSE = 1 };

struct TapePulse {
  uint32_t kind = TAPE_PULSE_EDGE;  // edge: the level flips as it starts; pause: it stays
  uint32_t duration = 0;            // 4 MHz T-states, 0 counting as 1
};

struct TapeDeck {
  std::deque<TapeBlock> blocks;     // not yet played, in file order
  std::deque<TapePulse> pulses;     // of the block being played
  std::optional<std::string> path;  // file of the inserted tape
  uint32_t remaining = 0;           // T-states left of the current pulse
  uint8_t level = 0;                // signal, 0 or 1
  uint8_t finished = 1;             // nothing (more) to play
  uint8_t motor = 0;                // PPI port C bit 4
};

// Reads the CDT file at `path` into the deck; on error the deck is unchanged.
Result<void> load_tape_file(TapeDeck& deck, const std::string& path);

// Plays `tstates` of the tape while the motor runs; the machine step calls it
// with every step's T-states.
void clock_tape(TapeDeck& deck, uint32_t tstates);

// The cassette read signal the CPU sees on PPI port B bit 7.
inline bool tape_signal_high(const TapeDeck& deck) { return deck.level != 0; }

}  // namespace corvina
