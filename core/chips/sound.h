// The CPC's sound generator: a General Instrument AY-3-8912 clocked at 1 MHz
// (the Z80's 4 MHz divided by four). The CPU reaches it only through the 8255
// PPI (port A is the AY data bus, port C bits 6-7 its bus control); that wiring
// and the register file itself live with the PPI, which hands the sixteen
// register bytes to the functions below.
//
// Modelled:
// - the internal divide-by-8 prescaler: tone, noise and envelope counters all
//   advance at 125 kHz, so a tone of period TP flips its square wave every TP
//   counts, 1,000,000 / (16 x TP) Hz (datasheet: f = fCLOCK / (16 x TP));
// - three tone channels, the 17-bit noise shift register (taps at bits 0 and 3,
//   period 131,071) stepping on every second noise period, the envelope
//   generator stepping on every second envelope period, i.e. 256 x EP clocks
//   per 16-step cycle (datasheet: f = fCLOCK / (256 x EP)), with all sixteen
//   R13 shapes;
// - the R7 mixer: a channel whose tone and noise are both disabled sits at a
//   constant level, which is what sample playback through the volume
//   registers relies on;
// - a 16-step logarithmic volume table, and the tape signal added into the mix
//   (the CPC's cassette read signal is audible through the speaker);
// - a box-average resampler to 44,100 Hz mono float: every 1 MHz tick's output
//   is summed, and a sample is emitted each time the 44,100/1,000,000 phase
//   wraps, so one emulated second yields exactly 44,100 samples;
// - a bounded queue of at most one second of samples, oldest dropped first,
//   that the front end drains once per frame.
//
// Speed: while every amplitude is 0 and the tape is silent, every tick adds
// 0.0, so a call only counts the samples out and moves the counters on in
// closed form (how often each wraps), with the same end state as ticking.
//
// Not modelled:
// - the analogue output stage (channel crosstalk, the stereo mix of the CPC's
//   headphone socket): the output is the mono sum of the three channels / 3;
// - the AY's own I/O port: on the CPC it carries the keyboard and belongs to
//   the PPI's record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace corvina {

// Output level of each 4-bit volume, 0.0 to 1.0: the AY's DAC is roughly
// logarithmic, about 3 dB per step at the top of the scale.
inline constexpr std::array<float, 16> VOLUME_TABLE = {
    0.0F,    0.0137F, 0.0205F, 0.0291F, 0.0423F, 0.0618F, 0.0847F, 0.1369F,
    0.1691F, 0.2647F, 0.3527F, 0.4499F, 0.5704F, 0.6873F, 0.8482F, 1.0F};

// Output rate and queue bound: one emulated second of samples.
inline constexpr uint32_t SOUND_SAMPLE_RATE = 44'100;
inline constexpr uint32_t SOUND_QUEUE_CAPACITY = 44'100;
inline constexpr uint32_t AY_CLOCK_HZ = 1'000'000;

// The output samples, oldest first, at most SOUND_QUEUE_CAPACITY. A ring over
// storage allocated to full capacity on the first push, so a machine that is
// never drained (tests, headless runs) neither grows nor allocates per sample,
// while a freshly built record costs nothing.
struct SampleQueue {
  std::vector<float> ring;  // empty until the first push, then full capacity
  uint32_t head = 0;        // index of the oldest sample in `ring`
  uint32_t count = 0;       // number of samples queued
};

struct SoundGenerator {
  SampleQueue samples;             // 44,100 Hz output, oldest first
  uint32_t tstate_remainder = 0;   // T-states (0-3) not yet making a 1 MHz tick
  uint32_t prescaler = 0;          // 1 MHz ticks 0-7; counters advance once per 8
  std::array<uint16_t, 3> tone_counters{};  // period counters of A, B, C
  std::array<uint8_t, 3> tone_outputs{};    // square-wave flip-flops, 0 or 1
  uint16_t noise_counter = 0;
  uint8_t noise_half = 0;          // the shift register steps when this goes 1 -> 0
  uint32_t noise_lfsr = 1;         // 17 bits; bit 0 is the noise output
  uint32_t envelope_counter = 0;
  uint8_t envelope_half = 0;       // the envelope steps when this goes 1 -> 0
  int32_t envelope_step = 15;      // 15 down to 0 within one cycle
  uint8_t envelope_attack = 0;     // 0 or 15: XOR mask turning the fall into a rise
  uint8_t envelope_alternate = 0;  // 0 or 1: flip the attack at each cycle's end
  uint8_t envelope_hold = 1;       // 0 or 1: stop after the first cycle
  uint8_t envelope_holding = 0;    // 1 once a holding shape has finished
  uint8_t envelope_volume = 15;    // current envelope volume 0-15
  uint32_t resample_phase = 0;     // +44,100 per tick, a sample per 1,000,000
  float sample_sum = 0.0F;         // tick outputs since the last emitted sample
  uint32_t sample_count = 0;       // ticks in sample_sum
  float tape_level = 0.0F;         // added to every tick; set by the machine step
  float tape_amplitude = 0.1F;     // tape signal level in the mix, 0-1
};

// What one run_sound call reads from the sixteen AY registers, decoded once:
// periods with the hardware's "0 counts as 1" already applied.
struct SoundRegisterSnapshot {
  std::array<uint32_t, 3> tone_periods{1, 1, 1};
  uint32_t noise_period = 1;
  uint32_t envelope_period = 1;
  uint8_t mixer = 0;                     // R7: bits 0-2 tone off, bits 3-5 noise off
  std::array<uint8_t, 3> amplitudes{};  // R8-R10 AND 0x1F: bit 4 uses the envelope
};

SoundRegisterSnapshot snapshot_sound_registers(const std::array<uint8_t, 16>& registers);

// The sound half of the PPI's clock: turns `tstates` (4 MHz) into whole 1 MHz
// ticks, keeping the 0-3 T-states left over for the next call, and runs them.
void clock_sound(SoundGenerator& sound, const std::array<uint8_t, 16>& registers, uint32_t tstates);

// Advances the generator by `ticks` 1 MHz ticks and queues the samples that
// fall due. Registers are read once for the whole call.
void run_sound(SoundGenerator& sound, const std::array<uint8_t, 16>& registers, uint32_t ticks);

// The AY's output for the current counters, 0.0 to 1.0 (tape not included).
float mix_sound(const SoundGenerator& sound, const SoundRegisterSnapshot& snapshot);

// Called after every write of R13 (with the value as stored), even when the
// value did not change: that is how programs retrigger an envelope.
void restart_envelope(SoundGenerator& sound, uint8_t r13);

// Removes and returns every queued sample, oldest first. Values lie in
// 0.0-2.0 (AY mix plus tape level) and carry a DC offset.
std::vector<float> take_audio_samples(SoundGenerator& sound);

// Number of samples waiting in the queue.
uint32_t queued_sample_count(const SoundGenerator& sound);

}  // namespace corvina
