// The CPC's cassette deck: a CDT image ("ZXTape!", the TZX block format) read
// whole into blocks, played one block at a time as a queue of pulses while
// the motor (PPI port C bit 4) runs. Each edge pulse flips the level that the
// CPU reads on PPI port B bit 7; the level is also mixed into the sound.
//
// Modelled: the data blocks 0x10-0x14 and the pause block 0x20, with TZX
// lengths (3.5 MHz T-states) converted to the machine's 4 MHz by 8/7, rounded
// to the nearest T-state; a pause of p ms lasts p x 4,000 T-states. The
// standard-speed block uses the ROM timings the TZX format gives (pilot
// 2,168, syncs 667 and 735, bits 855 and 1,710; 8,063 pilot pulses before a
// header, 3,223 before data).
//
// Not modelled: rewind (played blocks are consumed; inserting the file again
// starts over), loops, jumps and the other control and data blocks (0x15,
// 0x18, 0x19, 0x21-0x35, 0x4B, 0x5A), which are stepped over unplayed. An ID
// outside that list fails the whole load, because its length is unknown and
// reading on would misread the rest of the file.
//
// Memory: a block's pulses are queued in slices of at most
// TAPE_PULSE_SLICE as the block plays, not all at once, so a data block of
// several megabytes (16 pulses per byte) never turns into gigabytes of
// pulses; the file itself is limited to MAX_CDT_BYTES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

namespace corvina {

struct Machine;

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
struct Skipped {};  // every other known block: stepped over while parsing, never queued

using TapeBlock = std::variant<StandardData, TurboData, PureTone, PulseSequence, PureData, Pause, Skipped>;

enum : uint32_t { TAPE_PULSE_EDGE = 0, TAPE_PULSE_PAUSE = 1 };

struct TapePulse {
  uint32_t kind = TAPE_PULSE_EDGE;  // edge: the level flips as it starts; pause: it stays
  uint32_t duration = 0;            // 4 MHz T-states, 0 counting as 1

  friend bool operator==(const TapePulse&, const TapePulse&) = default;
};

// Most pulses queued at once from the block being played.
inline constexpr size_t TAPE_PULSE_SLICE = 4096;
// Largest CDT file read: far above any real tape (a whole side of a C90
// cassette at turbo speed is a few hundred KB) and enough for the largest
// data block the format can describe (a 24-bit length).
inline constexpr size_t MAX_CDT_BYTES = 16 * 1024 * 1024 + 64;

struct TapeDeck {
  std::deque<TapeBlock> blocks;     // not yet played, in file order
  std::deque<TapePulse> pulses;     // of the block being played (the next slice)
  std::optional<std::string> path;  // file of the inserted tape
  uint32_t remaining = 0;           // T-states left of the current pulse
  uint8_t level = 0;                // signal, 0 or 1
  uint8_t finished = 1;             // nothing (more) to play
  uint8_t motor = 0;                // PPI port C bit 4
  // The block whose pulses are being queued, and the index of its first
  // pulse not queued yet; empty once its last slice is in `pulses`.
  std::optional<TapeBlock> playing;
  uint64_t playing_next = 0;
};

// Parses a whole CDT image; the blocks that play nothing (Skipped) are
// stepped over and not queued. Only on success are the blocks replaced, the
// playback state restarted (level 0, not finished), `path` set and
// "Tape CDT Loaded: {}" logged; the motor is left alone. On error the deck is
// unchanged.
Result<void> parse_cdt(TapeDeck& deck, const std::string& path, std::span<const uint8_t> bytes);

// Reads the CDT file at `path` into the deck; on error (the system's text for
// an I/O failure) the deck is unchanged.
Result<void> load_tape_file(TapeDeck& deck, const std::string& path);

// Resolves `name` through the configured tape directory, then loads it.
Result<void> insert_tape(Machine& machine, const std::string& name);

// Empties the deck (blocks, pulses, path), logs "Tape Ejected".
void eject_tape(Machine& machine);
void clear_tape_blocks(TapeDeck& deck);

// Little-endian 3- and 4-byte fields; past the end, "Truncated CDT at byte
// {}" with the offset of the first missing byte.
Result<uint32_t> cdt_read_u24(std::span<const uint8_t> bytes, size_t offset);
Result<uint32_t> cdt_read_u32(std::span<const uint8_t> bytes, size_t offset);

// All pulses of a data block: the pilot tone, two sync pulses, the data bits
// and the pause. Lengths in 3.5 MHz T-states, the pause in ms; the result is
// in 4 MHz T-states.
std::deque<TapePulse> queue_data_block_pulses(uint16_t pilot, uint16_t sync1, uint16_t sync2, uint16_t zero,
                                              uint16_t one, uint16_t pilot_count, uint8_t used_bits,
                                              uint16_t pause_ms, std::span<const uint8_t> data);

// Appends two edge pulses per data bit, bit 7 first; of the last byte only
// the first `used_bits` (0 counting as 1, above 8 as 8).
void queue_pure_data_pulses(std::deque<TapePulse>& pulses, uint16_t zero, uint16_t one, uint8_t used_bits,
                            std::span<const uint8_t> data);

// A 3.5 MHz length in 4 MHz T-states, rounded to the nearest.
constexpr uint32_t tape_tstates(uint16_t length_3m5) { return (uint32_t{length_3m5} * 8 + 3) / 7; }

// Plays `tstates` of the tape while the motor runs; the machine step calls it
// with every step's T-states.
void clock_tape(TapeDeck& deck, uint32_t tstates);

// The cassette read signal the CPU sees on PPI port B bit 7.
inline bool tape_signal_high(const TapeDeck& deck) { return deck.level != 0; }

}  // namespace corvina
