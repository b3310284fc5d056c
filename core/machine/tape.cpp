/*
 * Loads CDT tape images into a TapeDeck and plays them back as a level that flips at each pulse
 * edge. parse_cdt checks the header, walks the file with parse_block and keeps only the blocks
 * that play something. clock_tape then spends emulated T-states on the current pulse and calls
 * start_next_pulse when it runs out. start_next_pulse takes pulses from the deck's queue, which
 * queue_next_slice refills from the playing block's PulseTrain at most TAPE_PULSE_SLICE pulses at
 * a time, so a long block is never expanded all at once.
 */
#include "core/machine/tape.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/applog.h"
#include "base/file_read.h"
#include "base/text_format.h"
#include "config/paths.h"
#include "core/machine/machine.h"

namespace corvina {
namespace {

constexpr std::string_view CDT_SIGNATURE = "ZXTape!\x1A";
// Only the signature's own bytes are compared; the two version bytes after it are skipped unread.
constexpr size_t CDT_HEADER_BYTES = 10;  // signature and two version bytes

// The ROM loader's timings, as the TZX format gives them for block 0x10.
constexpr uint16_t ROM_PILOT = 2168;
constexpr uint16_t ROM_SYNC1 = 667;
constexpr uint16_t ROM_SYNC2 = 735;
constexpr uint16_t ROM_ZERO = 855;
constexpr uint16_t ROM_ONE = 1710;
constexpr uint16_t ROM_HEADER_PILOT_COUNT = 8063;  // flag byte below 0x80
// Used for data blocks, whose flag byte is 0x80 or above, and for a block with no data at all.
constexpr uint16_t ROM_DATA_PILOT_COUNT = 3223;

// Pause lengths are in milliseconds at a 4 MHz clock: a 1000 ms pause lasts 4,000,000 T-states,
// and even 65,535 ms fits in 32 bits.
constexpr uint32_t TSTATES_PER_MS = 4000;

Error truncated_at(size_t offset) { return make_error(format("Truncated CDT at byte {}", offset)); }

Result<uint32_t> read_le(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  // The bounds test never adds offset and width, so a huge offset cannot wrap. The reported offset
  // is the first missing byte, for example 20 for a u16 at 19 in a 20-byte file.
  if (offset > bytes.size() || bytes.size() - offset < width) return truncated_at(std::max(offset, bytes.size()));
  uint32_t value = 0;
  // Little-endian: the bytes 0x34 0x12 give 0x1234.
  for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

// A block's pulse train in 4 MHz T-states, in play order: pilot tone, the two
// sync pulses, a listed sequence, the data bits, the pause. Every pulse can be
// found by its index, so a block is queued a slice at a time.
struct PulseTrain {
  uint32_t pilot = 0;
  uint64_t pilot_count = 0;
  bool has_sync = false;
  uint32_t sync1 = 0;
  uint32_t sync2 = 0;
  std::span<const uint16_t> sequence;  // 3.5 MHz lengths, converted as they are queued
  uint32_t zero = 0;
  uint32_t one = 0;
  std::span<const uint8_t> data;
  uint64_t data_bits = 0;
  uint32_t pause = 0;  // 0: none

  // For example, a standard header block with 2 data bytes and a pause gives 8063 pilots + 2 syncs
  // + 0 + 32 + 1 = 8098 pulses.
  uint64_t count() const {
    return pilot_count + (has_sync ? 2 : 0) + sequence.size() + 2 * data_bits + (pause != 0 ? 1 : 0);
  }

  // Finds the section by subtracting the lengths of the ones before it. Each data bit plays as two
  // edges of the same length, most significant bit first: data index 5 is bit 2, bit 5 of byte 0.
  TapePulse at(uint64_t index) const {
    if (index < pilot_count) return {TAPE_PULSE_EDGE, pilot};
    index -= pilot_count;
    if (has_sync) {
      if (index < 2) return {TAPE_PULSE_EDGE, index == 0 ? sync1 : sync2};
      index -= 2;
    }
    if (index < sequence.size()) return {TAPE_PULSE_EDGE, tape_tstates(sequence[index])};
    index -= sequence.size();
    if (index < 2 * data_bits) {
      const uint64_t bit = index / 2;
      const bool set = (data[bit / 8] >> (7 - bit % 8)) & 1;
      return {TAPE_PULSE_EDGE, set ? one : zero};
    }
    // Reached only at the last index when a pause exists, since callers stay below count().
    return {TAPE_PULSE_PAUSE, pause};
  }

  void append(std::deque<TapePulse>& pulses, uint64_t first, uint64_t how_many) const {
    for (uint64_t i = first; i < first + how_many; ++i) pulses.push_back(at(i));
  }
};

// A used_bits of 0 counts as 1 and anything above 8 as 8. For example, 3 bytes with 5 used bits
// give 2 * 8 + 5 = 21 bits.
uint64_t data_bit_count(std::span<const uint8_t> data, uint8_t used_bits) {
  if (data.empty()) return 0;
  const uint64_t last = std::clamp<uint8_t>(used_bits, 1, 8);
  return (data.size() - 1) * 8 + last;
}

PulseTrain data_train(uint16_t zero, uint16_t one, uint8_t used_bits, uint16_t pause_ms,
                      std::span<const uint8_t> data) {
  PulseTrain train;
  train.zero = tape_tstates(zero);
  train.one = tape_tstates(one);
  train.data = data;
  train.data_bits = data_bit_count(data, used_bits);
  // A pause of 0 adds no pulse at all (see count).
  train.pause = uint32_t{pause_ms} * TSTATES_PER_MS;
  return train;
}

PulseTrain data_block_train(uint16_t pilot, uint16_t sync1, uint16_t sync2, uint16_t zero, uint16_t one,
                            uint16_t pilot_count, uint8_t used_bits, uint16_t pause_ms,
                            std::span<const uint8_t> data) {
  PulseTrain train = data_train(zero, one, used_bits, pause_ms, data);
  train.pilot = tape_tstates(pilot);
  train.pilot_count = pilot_count;
  train.has_sync = true;
  train.sync1 = tape_tstates(sync1);
  train.sync2 = tape_tstates(sync2);
  return train;
}

// The pulses a block plays; Skipped blocks and the stopping pause play none.
PulseTrain block_train(const TapeBlock& block) {
  if (const auto* b = std::get_if<StandardData>(&block)) {
    const uint16_t pilots = !b->data.empty() && b->data[0] < 0x80 ? ROM_HEADER_PILOT_COUNT : ROM_DATA_PILOT_COUNT;
    return data_block_train(ROM_PILOT, ROM_SYNC1, ROM_SYNC2, ROM_ZERO, ROM_ONE, pilots, 8, b->pause, b->data);
  }
  if (const auto* b = std::get_if<TurboData>(&block)) {
    return data_block_train(b->pilot_length, b->sync1, b->sync2, b->zero_length, b->one_length, b->pilot_count,
                            b->used_bits, b->pause, b->data);
  }
  if (const auto* b = std::get_if<PureData>(&block)) {
    return data_train(b->zero_length, b->one_length, b->used_bits, b->pause, b->data);
  }
  // Only one alternative matches, so a tone, a sequence and a pause each fill just their own
  // section. Any other block gives an empty train with count 0.
  PulseTrain train;
  if (const auto* tone = std::get_if<PureTone>(&block)) {
    train.pilot = tape_tstates(tone->pulse_length);
    train.pilot_count = tone->pulse_count;
  } else if (const auto* sequence = std::get_if<PulseSequence>(&block)) {
    train.sequence = sequence->pulse_lengths;
  } else if (const auto* pause = std::get_if<Pause>(&block)) {
    train.pause = uint32_t{pause->duration_ms} * TSTATES_PER_MS;
  }
  return train;
}

// Queues the next slice of the block being played, if any is left.
void queue_next_slice(TapeDeck& deck) {
  if (!deck.playing) return;
  // The train is rebuilt on each call from the block itself. playing_next is the index of the
  // first pulse not yet queued.
  const PulseTrain train = block_train(*deck.playing);
  const uint64_t total = train.count();
  // min(total, playing_next) keeps the subtraction from wrapping if the index has already passed
  // the end.
  const uint64_t slice = std::min<uint64_t>(TAPE_PULSE_SLICE, total - std::min(total, deck.playing_next));
  train.append(deck.pulses, deck.playing_next, slice);
  deck.playing_next += slice;
  // Once every pulse is queued, the block is dropped and the next call fetches a new one.
  if (deck.playing_next >= total) deck.playing.reset();
}

// Starts the next pulse; false when the tape has nothing more to play (its
// end, or a pause of 0 ms), which marks it finished.
bool start_next_pulse(TapeDeck& deck) {
  if (deck.pulses.empty()) queue_next_slice(deck);
  // Loops because a block can yield no pulses (an empty tone or empty data). Such a block is
  // passed over and the next one is tried.
  while (deck.pulses.empty()) {
    if (deck.blocks.empty()) {
      deck.finished = 1;
      return false;
    }
    TapeBlock block = std::move(deck.blocks.front());
    deck.blocks.pop_front();
    // A zero-length pause block is taken off the tape and stops it. Any blocks after it stay
    // queued but are not played while finished is set.
    if (const auto* pause = std::get_if<Pause>(&block); pause && pause->duration_ms == 0) {
      deck.finished = 1;
      return false;
    }
    deck.playing = std::move(block);
    deck.playing_next = 0;
    queue_next_slice(deck);
  }
  const TapePulse pulse = deck.pulses.front();
  deck.pulses.pop_front();
  if (pulse.kind == TAPE_PULSE_EDGE) deck.level ^= 1;
  // A zero-length pulse still lasts one T-state, so the level it leaves is held for at least that
  // long.
  deck.remaining = std::max<uint32_t>(pulse.duration, 1);
  return true;
}

// Reads the fields of the block whose ID is at `id_at` and returns the block
// and where the next one starts.
struct ParsedBlock {
  TapeBlock block;
  // The offset of the following block's ID byte, which may lie past the end of the file.
  size_t next = 0;
};

// Bounds-checked little-endian reads over the whole file, with offsets given from its start.
class CdtReader {
 public:
  explicit CdtReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  Result<uint32_t> u8(size_t offset) const { return read_le(bytes_, offset, 1); }
  Result<uint32_t> u16(size_t offset) const { return read_le(bytes_, offset, 2); }

  // The data of a played block, which must lie wholly inside the file.
  Result<std::vector<uint8_t>> data(size_t offset, uint32_t length) const {
    // The length comes from the file, so it is checked against the bytes that remain before
    // anything is copied.
    if (offset > bytes_.size() || bytes_.size() - offset < length) {
      return make_error(format("Truncated CDT: {} bytes expected at offset {}", length, offset));
    }
    const auto part = bytes_.subspan(offset, length);
    return std::vector<uint8_t>(part.begin(), part.end());
  }

  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
};

// Unwraps a Result inside a function returning Result<ParsedBlock>.
#define CDT_TRY(var, expr)                      \
  auto var##_result = (expr);                   \
  if (!var##_result.ok()) return var##_result.error(); \
  const auto var = var##_result.value()

Result<ParsedBlock> parse_block(const CdtReader& in, size_t p) {
  // The caller's loop keeps p below the file size, so the ID byte itself is always present. The
  // fields after it are checked one by one.
  const uint8_t id = in.bytes()[p];
  switch (id) {
    case 0x10: {
      // Layout: ID, pause at +1, length at +3, data from +5. The next block starts right after the
      // data.
      CDT_TRY(pause, in.u16(p + 1));
      CDT_TRY(length, in.u16(p + 3));
      CDT_TRY(data, in.data(p + 5, length));
      return ParsedBlock{StandardData{static_cast<uint16_t>(pause), data}, p + 5 + length};
    }
    case 0x11: {
      TurboData b;
      // The six 16-bit fields follow the ID in this order, filling bytes +1 to +12.
      uint16_t* fields[] = {&b.pilot_length, &b.sync1, &b.sync2, &b.zero_length, &b.one_length, &b.pilot_count};
      for (size_t i = 0; i < 6; ++i) {
        CDT_TRY(value, in.u16(p + 1 + 2 * i));
        *fields[i] = static_cast<uint16_t>(value);
      }
      CDT_TRY(used, in.u8(p + 13));
      CDT_TRY(pause, in.u16(p + 14));
      CDT_TRY(length, cdt_read_u24(in.bytes(), p + 16));
      CDT_TRY(data, in.data(p + 19, length));
      b.used_bits = static_cast<uint8_t>(used);
      b.pause = static_cast<uint16_t>(pause);
      b.data = data;
      return ParsedBlock{std::move(b), p + 19 + length};
    }
    case 0x12: {
      CDT_TRY(length, in.u16(p + 1));
      CDT_TRY(count, in.u16(p + 3));
      return ParsedBlock{PureTone{static_cast<uint16_t>(length), static_cast<uint16_t>(count)}, p + 5};
    }
    case 0x13: {
      CDT_TRY(count, in.u8(p + 1));
      PulseSequence b;
      // count is one byte, so a sequence holds at most 255 pulses.
      for (size_t i = 0; i < count; ++i) {
        CDT_TRY(length, in.u16(p + 2 + 2 * i));
        b.pulse_lengths.push_back(static_cast<uint16_t>(length));
      }
      return ParsedBlock{std::move(b), p + 2 + 2 * size_t{count}};
    }
    case 0x14: {
      CDT_TRY(zero, in.u16(p + 1));
      CDT_TRY(one, in.u16(p + 3));
      CDT_TRY(used, in.u8(p + 5));
      CDT_TRY(pause, in.u16(p + 6));
      CDT_TRY(length, cdt_read_u24(in.bytes(), p + 8));
      CDT_TRY(data, in.data(p + 11, length));
      return ParsedBlock{PureData{static_cast<uint16_t>(zero), static_cast<uint16_t>(one),
                                  static_cast<uint8_t>(used), static_cast<uint16_t>(pause), data},
                         p + 11 + length};
    }
    case 0x20: {
      CDT_TRY(pause, in.u16(p + 1));
      return ParsedBlock{Pause{static_cast<uint16_t>(pause)}, p + 3};
    }
    // The blocks below are stepped over: only their length fields are read,
    // and a body running past the end simply ends the tape.
    case 0x15: {
      // A 24-bit length at +6 that counts the bytes from +9 on.
      CDT_TRY(length, cdt_read_u24(in.bytes(), p + 6));
      return ParsedBlock{Skipped{}, p + 9 + size_t{length}};
    }
    case 0x18:
    case 0x19:
    case 0x2A:
    case 0x2B:
    case 0x4B: {  // Kansas City Standard data (TZX 1.20): a 4-byte length like 0x19
      CDT_TRY(length, cdt_read_u32(in.bytes(), p + 1));
      return ParsedBlock{Skipped{}, p + 5 + size_t{length}};
    }
    case 0x21:
    case 0x30: {
      CDT_TRY(length, in.u8(p + 1));
      return ParsedBlock{Skipped{}, p + 2 + size_t{length}};
    }
    case 0x22:
    case 0x25:
    case 0x27:
      return ParsedBlock{Skipped{}, p + 1};
    case 0x23:
    case 0x24:
      return ParsedBlock{Skipped{}, p + 3};
    case 0x26: {
      CDT_TRY(count, in.u16(p + 1));
      return ParsedBlock{Skipped{}, p + 3 + 2 * size_t{count}};
    }
    case 0x28:
    case 0x32: {
      CDT_TRY(length, in.u16(p + 1));
      return ParsedBlock{Skipped{}, p + 3 + size_t{length}};
    }
    case 0x31: {  // message block: display time byte, then a text with its length byte
      CDT_TRY(length, in.u8(p + 2));
      return ParsedBlock{Skipped{}, p + 3 + size_t{length}};
    }
    case 0x33: {
      CDT_TRY(count, in.u8(p + 1));
      return ParsedBlock{Skipped{}, p + 2 + 3 * size_t{count}};
    }
    case 0x35: {
      CDT_TRY(length, cdt_read_u32(in.bytes(), p + 11));
      return ParsedBlock{Skipped{}, p + 15 + size_t{length}};
    }
    case 0x5A:
      // A fixed 10-byte block with no length field.
      return ParsedBlock{Skipped{}, p + 10};
    // Any other ID fails the whole load, because its length cannot be known.
    default:
      return make_error(format(
          "Unknown CDT block (ID 0x{:02X} at offset {}): reading stopped to avoid desyncing the stream", id,
          p + 1));
  }
}

#undef CDT_TRY

}  // namespace

Result<uint32_t> cdt_read_u24(std::span<const uint8_t> bytes, size_t offset) { return read_le(bytes, offset, 3); }

Result<uint32_t> cdt_read_u32(std::span<const uint8_t> bytes, size_t offset) { return read_le(bytes, offset, 4); }

// Every block is parsed into a local queue first, so a failing file leaves the deck as it was.
Result<void> parse_cdt(TapeDeck& deck, const std::string& path, std::span<const uint8_t> bytes) {
  if (bytes.size() < CDT_HEADER_BYTES ||
      !std::equal(CDT_SIGNATURE.begin(), CDT_SIGNATURE.end(), bytes.begin())) {
    return make_error("Missing or invalid CDT signature (expected \"ZXTape!\")");
  }
  const CdtReader in(bytes);
  std::deque<TapeBlock> blocks;
  size_t position = CDT_HEADER_BYTES;
  // A skipped block whose length runs past the end takes position beyond the size, which ends the
  // loop without an error.
  while (position < bytes.size()) {
    Result<ParsedBlock> parsed = parse_block(in, position);
    if (!parsed.ok()) return parsed.error();
    // Blocks that play nothing are not kept: a file of one-byte control
    // blocks would otherwise cost a block record for every byte.
    if (!std::holds_alternative<Skipped>(parsed.value().block)) blocks.push_back(std::move(parsed.value().block));
    position = parsed.value().next;
  }

  // Playback restarts from the first block with the level low. The motor state is left as it is.
  deck.blocks = std::move(blocks);
  deck.pulses.clear();
  deck.playing.reset();
  deck.playing_next = 0;
  deck.remaining = 0;
  deck.level = 0;
  deck.finished = 0;
  deck.path = path;
  log_message(format("Tape CDT Loaded: {}", path));
  return {};
}

Result<void> load_tape_file(TapeDeck& deck, const std::string& path) {
  // One byte over the limit tells a file that is too large from one that
  // just fits.
  Result<std::vector<uint8_t>> bytes = read_file_prefix(path, MAX_CDT_BYTES + 1);
  if (!bytes.ok()) return bytes.error();
  if (bytes.value().size() > MAX_CDT_BYTES) {
    return make_error(format("CDT file too large: more than {} bytes", MAX_CDT_BYTES));
  }
  // On success the deck keeps no reference to the buffer: every played block holds its own copy of
  // its data.
  return parse_cdt(deck, path, bytes.value());
}

Result<void> insert_tape(Machine& machine, const std::string& name) {
  // The name is resolved against the configured file settings, and the file is read and parsed
  // while the deck is accessed through with().
  const std::string path = resolve_tape_path(machine.config.file, name);
  return machine.tape.with([&](TapeDeck& deck) { return load_tape_file(deck, path); });
}

void clear_tape_blocks(TapeDeck& deck) {
  deck.blocks.clear();
  deck.pulses.clear();
  deck.playing.reset();
  deck.playing_next = 0;
  deck.remaining = 0;
  deck.level = 0;
  // finished is set so that clock_tape does nothing until a new tape is loaded.
  deck.finished = 1;
  deck.path.reset();
  log_message("Tape Ejected");
}

void eject_tape(Machine& machine) { machine.tape.with(clear_tape_blocks); }

// Builds every pulse of a data block at once, with the same lengths and order that playback queues
// slice by slice.
std::deque<TapePulse> queue_data_block_pulses(uint16_t pilot, uint16_t sync1, uint16_t sync2, uint16_t zero,
                                              uint16_t one, uint16_t pilot_count, uint8_t used_bits,
                                              uint16_t pause_ms, std::span<const uint8_t> data) {
  const PulseTrain train = data_block_train(pilot, sync1, sync2, zero, one, pilot_count, used_bits, pause_ms, data);
  std::deque<TapePulse> pulses;
  train.append(pulses, 0, train.count());
  return pulses;
}

// No pilot, no sync pulses and no pause pulse. The bits are appended after whatever pulses are
// already in the deque.
void queue_pure_data_pulses(std::deque<TapePulse>& pulses, uint16_t zero, uint16_t one, uint8_t used_bits,
                            std::span<const uint8_t> data) {
  const PulseTrain train = data_train(zero, one, used_bits, 0, data);
  train.append(pulses, 0, train.count());
}

void clock_tape(TapeDeck& deck, uint32_t tstates) {
  // Time is spent only while the motor runs and pulses are left.
  if (tstates == 0 || deck.motor == 0 || deck.finished != 0) return;
  while (tstates > 0) {
    // Time can cross several pulse boundaries in one call: with 100 T-states left in the current
    // pulse and 300 given, it ends that pulse and spends the other 200 on the next ones. Time left
    // over when the tape runs out is dropped.
    if (deck.remaining == 0 && !start_next_pulse(deck)) return;
    const uint32_t used = std::min(deck.remaining, tstates);
    deck.remaining -= used;
    tstates -= used;
  }
}

}  // namespace corvina
