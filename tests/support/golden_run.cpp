/*
 * Reduces a whole-machine run to hashes. machine_state_hash feeds one Hasher, in a fixed order,
 * with everything a test compares: both register sets and CPU latches, RAM and paging, CRTC,
 * gate-array and per-line video records, PPI, PSG with keyboard and sound state, then the FDC with
 * its disks and the tape deck. GoldenRun::run_frames runs each frame, renders it and drains its
 * samples. It chains the picture and sound hashes across frames by seeding each frame's Hasher
 * with the previous result. golden_table_text prints the recorded checkpoints as C++ source.
 */
#include "support/golden_run.h"

#include <cstring>
#include <span>

#include "base/text_format.h"
#include "core/machine/step.h"

namespace corvina::test {
namespace {

constexpr uint64_t HASH_MULTIPLIER = 0x100000001B3ULL;
constexpr uint64_t HASH_SEED = 0xCBF29CE484222325ULL;

// FNV-style, eight bytes at a time: fast enough to take a whole 1.4 MB
// picture every frame.
struct Hasher {
  uint64_t h = HASH_SEED;

  // Each word is XORed in and multiplied, then the shift folds the high bits back down, so the
  // word also changes the low bits before the next word arrives.
  void word(uint64_t w) {
    h ^= w;
    h *= HASH_MULTIPLIER;
    h ^= h >> 29;
  }
  // Whole 8-byte words are read with memcpy, so the data needs no alignment. The 0 to 7 leftover
  // bytes fill a zeroed tail, which is mixed with the length shifted into the top byte. With 13
  // bytes there is one full word, then a tail of 5 bytes XORed with 13 << 56. Empty data still
  // adds one word, so trailing zero bytes still change the result.
  void bytes(std::span<const uint8_t> data) {
    size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
      uint64_t w = 0;
      std::memcpy(&w, data.data() + i, 8);
      word(w);
    }
    uint64_t tail = 0;
    if (i < data.size()) std::memcpy(&tail, data.data() + i, data.size() - i);
    word(tail ^ (uint64_t{data.size()} << 56));
  }
  // One word per field, so fields of different widths never run together.
  template <class T>
  void value(const T& v) {
    word(static_cast<uint64_t>(v));
  }
};

// The hash depends on order: flags first, then the 16-bit registers, then the 8-bit ones.
void hash_registers(Hasher& hasher, const RegisterSet& r) {
  hasher.value(pack_flags(r.flags));
  for (uint16_t v : {r.sp, r.pc, r.wz}) hasher.value(v);
  for (uint8_t v : {r.a, r.b, r.c, r.d, r.e, r.h, r.l, r.ixh, r.ixl, r.iyh, r.iyl, r.i, r.r}) hasher.value(v);
}

void hash_sound(Hasher& hasher, const SoundGenerator& s) {
  for (uint32_t v : {s.tstate_remainder, s.prescaler, s.noise_lfsr, s.envelope_counter, s.resample_phase,
                     s.sample_count, s.samples.count}) {
    hasher.value(v);
  }
  for (int k = 0; k < 3; ++k) {
    hasher.value(s.tone_counters[k]);
    hasher.value(s.tone_outputs[k]);
  }
  for (uint8_t v : {s.noise_half, s.envelope_half, s.envelope_attack, s.envelope_alternate, s.envelope_hold,
                    s.envelope_holding, s.envelope_volume}) {
    hasher.value(v);
  }
  hasher.value(s.noise_counter);
  hasher.value(static_cast<int64_t>(s.envelope_step));
  // The float's bits are hashed, not its value. A cast would drop the fraction, so 0.25 and 0.75
  // would both hash as 0.
  uint32_t sum_bits = 0;
  std::memcpy(&sum_bits, &s.sample_sum, 4);
  hasher.value(sum_bits);
  uint32_t tape_bits = 0;
  std::memcpy(&tape_bits, &s.tape_level, 4);
  hasher.value(tape_bits);
}

void hash_drive(Hasher& hasher, const Drive& drive) {
  for (uint8_t v : {drive.inserted, drive.cylinder, drive.sector_id, drive.head}) hasher.value(v);
  // An empty drive adds only its four flags; a disk adds the bytes of every sector of every track.
  if (!drive.tracks) return;
  for (const Track& track : *drive.tracks) {
    for (const auto& sector : track.sectors) hasher.bytes(sector.data);
  }
}

}  // namespace

// Any field added here, or any change of order, changes every recorded state hash.
uint64_t machine_state_hash(const Machine& m) {
  Hasher hasher;
  const Z80Cpu& cpu = m.cpu;
  hash_registers(hasher, cpu.main);
  hash_registers(hasher, cpu.alternate);
  for (uint8_t v : {cpu.int_pending, cpu.data_bus, cpu.interrupt_mode, cpu.ei_delay, cpu.q}) hasher.value(v);
  for (bool v : {cpu.halted, cpu.nmi_pending, cpu.iff1, cpu.iff2}) hasher.value(v);
  hasher.value(cpu.unimplemented_ops);
  hasher.value(m.total_tstates);

  const Memory& memory = m.memory;
  hasher.bytes(memory.ram);
  for (uint8_t v : {memory.lower_rom_enabled, memory.upper_rom_enabled, memory.upper_rom_select, memory.ram_config,
                    memory.extra_bank_mapped}) {
    hasher.value(v);
  }

  const Crtc& crtc = m.crtc;
  hasher.value(crtc.line);
  hasher.bytes(crtc.registers);
  for (uint8_t v : {crtc.selected_register, crtc.char_row, crtc.raster, crtc.vsync_counter, crtc.adjust_counter,
                    crtc.vsync_active}) {
    hasher.value(v);
  }
  hasher.bytes(m.inks);
  for (uint8_t v : {m.selected_pen, m.border, m.screen_mode, m.vsync_interrupt_delay, m.interrupt_requested,
                    m.interrupt_cancel, m.frame_done, m.running}) {
    hasher.value(v);
  }
  for (uint32_t v : {m.interrupt_line_counter, m.line_accumulator, m.video_line, m.lines_per_frame,
                     m.lines_since_vsync, m.interrupts_per_frame, m.interrupts_this_frame}) {
    hasher.value(v);
  }
  // Each recorded line adds its mode, border, inks and fetched bytes.
  for (size_t line = 0; line < RECORDED_LINES; ++line) {
    const LineAttributes& a = m.line_attributes[line];
    hasher.value(a.mode);
    hasher.value(a.border);
    hasher.bytes(a.inks);
    hasher.bytes(m.line_bytes[line]);
  }

  hasher.value(m.ppi.port_a);
  hasher.value(m.ppi.port_b);
  hasher.value(m.ppi.port_c);
  hasher.value(m.ppi.control);

  const Psg& psg = m.psg;
  hasher.bytes(psg.registers);
  hasher.bytes(psg.keyboard_matrix);
  hasher.value(psg.selected_register);
  hasher.value(psg.keyboard_line);
  for (const KeyEvent& event : psg.key_events) {
    hasher.value(event.row);
    hasher.value(event.delay);
    hasher.value(event.bit);
    hasher.value(event.pressed);
  }
  hash_sound(hasher, psg.sound);

  m.fdc.with([&](const Fdc& fdc) {
    hasher.bytes(fdc.command);
    hasher.bytes(fdc.result);
    hasher.value(fdc.command_length);
    hasher.value(fdc.result_position);
    // Only the length of the execution data goes in, not its bytes; the tape's blocks and pulses
    // below are likewise counted, not read.
    hasher.value(fdc.exec_data.size());
    hasher.value(fdc.exec_position);
    hasher.value(static_cast<int>(fdc.phase));
    for (uint8_t v : {fdc.selected_unit, fdc.interrupt_pending, fdc.pending_st0, fdc.motor_on}) hasher.value(v);
    hasher.value(fdc.busy_timer);
    hasher.value(fdc.rotation_clock);
    hash_drive(hasher, fdc.drive_a);
    hash_drive(hasher, fdc.drive_b);
  });
  m.tape.with([&](const TapeDeck& deck) {
    hasher.value(deck.blocks.size());
    hasher.value(deck.pulses.size());
    hasher.value(deck.remaining);
    hasher.value(deck.level);
    hasher.value(deck.finished);
    hasher.value(deck.motor);
    hasher.value(deck.playing_next);
  });
  return hasher.h;
}

void GoldenRun::run_frames(int count, Autotype* typing) {
  for (int i = 0; i < count; ++i) {
    run_frame(machine, typing);
    render_screen(machine, frame);
    // Seeding with the previous hash makes each checkpoint cover every frame so far. The first
    // frame starts from 0, as the member is initialised, not from HASH_SEED.
    Hasher picture{picture_hash};
    picture.bytes(frame.pixels);
    picture_hash = picture.h;
    const std::vector<float> samples = take_psg_samples(machine.psg);
    Hasher sound{sound_hash};
    // The samples' floats are hashed as raw bytes, so the sound must match bit for bit.
    sound.bytes(std::span(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(float)));
    sound_hash = sound.h;
    ++frames_run;
    // frames_run carries over between calls. With checkpoint_every 100, two calls of 150 frames
    // record checkpoints at 100, 200 and 300.
    if (frames_run % checkpoint_every == 0) {
      checkpoints.push_back(GoldenCheckpoint{frames_run, picture_hash, sound_hash, machine_state_hash(machine)});
    }
  }
}

// A cleared bit means pressed. Pressing bit 3 of a row holding 0xFF leaves 0xF7; releasing it sets
// the bit again.
void GoldenRun::set_key(uint8_t line, uint8_t bit, bool down) {
  uint8_t& row = machine.psg.keyboard_matrix[line];
  row = static_cast<uint8_t>(down ? row & ~(1U << bit) : row | (1U << bit));
}

// Doubled braces come out as literal braces. Each hash prints as 16 upper-case hex digits,
// zero-padded.
std::string golden_table_text(const std::string& name, const std::vector<GoldenCheckpoint>& checkpoints) {
  std::string text = format("inline const std::vector<GoldenCheckpoint> {} = {{\n", name);
  for (const GoldenCheckpoint& c : checkpoints) {
    text += format("    {{{}, 0x{:016X}, 0x{:016X}, 0x{:016X}}},\n", c.frame, c.picture, c.sound, c.state);
  }
  text += "};\n";
  return text;
}

}  // namespace corvina::test
