// With every amplitude at 0 and no tape signal the generator skips the ticks
// in closed form; the counters must end exactly where ticking through them
// would leave them, or the next audible note starts with the wrong phase,
// noise or envelope.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/chips/sound.h"

namespace corvina {
namespace {

struct SilentCase {
  const char* name;
  std::array<uint8_t, 16> registers;  // amplitudes (R8-R10) are set by the test
  uint8_t r13;
};

// What the mix cannot read while silent, compared field by field.
void expect_same_counters(const SoundGenerator& silent, const SoundGenerator& audible) {
  EXPECT_EQ(silent.tstate_remainder, audible.tstate_remainder);
  EXPECT_EQ(silent.prescaler, audible.prescaler);
  EXPECT_EQ(silent.tone_counters, audible.tone_counters);
  EXPECT_EQ(silent.tone_outputs, audible.tone_outputs);
  EXPECT_EQ(silent.noise_counter, audible.noise_counter);
  EXPECT_EQ(silent.noise_half, audible.noise_half);
  EXPECT_EQ(silent.noise_lfsr, audible.noise_lfsr);
  EXPECT_EQ(silent.envelope_counter, audible.envelope_counter);
  EXPECT_EQ(silent.envelope_half, audible.envelope_half);
  EXPECT_EQ(silent.envelope_step, audible.envelope_step);
  EXPECT_EQ(silent.envelope_attack, audible.envelope_attack);
  EXPECT_EQ(silent.envelope_holding, audible.envelope_holding);
  EXPECT_EQ(silent.envelope_volume, audible.envelope_volume);
  EXPECT_EQ(silent.resample_phase, audible.resample_phase);
  EXPECT_EQ(silent.sample_count, audible.sample_count);
  EXPECT_EQ(queued_sample_count(silent), queued_sample_count(audible));
}

TEST(SilentSound, CountersEndWhereTickingLeavesThem) {
  const std::vector<SilentCase> cases = {
      {"shortest periods", {1, 0, 1, 0, 2, 0, 1, 0x38, 0, 0, 0, 1, 0, 0, 0, 0}, 0x0E},
      {"musical periods", {0xEF, 0, 0x7D, 0x01, 0x1C, 0x02, 0x11, 0x38, 0, 0, 0, 0x20, 0, 0, 0, 0}, 0x08},
      {"periods 0 count as 1", {0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}, 0x0A},
      {"largest periods", {0xFF, 0x0F, 0xFF, 0x0F, 0xFE, 0x0F, 0x1F, 0x00, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0}, 0x0C},
      {"holding envelope", {5, 0, 6, 0, 7, 0, 3, 0x38, 0, 0, 0, 2, 0, 0, 0, 0}, 0x09},
  };
  // Batches of every kind: single instructions, scan lines, sample-straddling
  // runs and whole frames, odd ones leaving T-states over.
  const std::vector<uint32_t> batches = {4, 8, 12, 24, 256, 1024, 3, 79'872, 5, 1'000, 7, 2'049, 159'744, 16};
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The audible twin plays loudly on every channel: the same counters,
    // ticked one by one because its mix reads them.
    std::array<uint8_t, 16> silent_registers = c.registers;
    std::array<uint8_t, 16> audible_registers = c.registers;
    audible_registers[8] = 15;
    audible_registers[9] = 0x10;
    audible_registers[10] = 9;
    SoundGenerator silent;
    SoundGenerator audible;
    restart_envelope(silent, c.r13);
    restart_envelope(audible, c.r13);
    // A sum left over from an audible stretch before the silence.
    silent.sample_sum = audible.sample_sum = 3.5F;
    silent.sample_count = audible.sample_count = 7;
    for (uint32_t tstates : batches) {
      clock_sound(silent, silent_registers, tstates);
      clock_sound(audible, audible_registers, tstates);
      expect_same_counters(silent, audible);
    }
    // The carried sum ends the first sample; every later sample is silence.
    std::vector<float> samples = take_audio_samples(silent);
    ASSERT_FALSE(samples.empty());
    // 23 ticks reach the first sample from phase 0.
    EXPECT_FLOAT_EQ(samples[0], 3.5F / static_cast<float>(7 + 23));
    for (size_t i = 1; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0F) << i;
    (void)take_audio_samples(audible);
    // More than the queue holds, in one call and in several: the oldest
    // samples go, the count stays at one second.
    for (uint32_t tstates : {4'400'000U, 3'000'000U, 1'500'000U}) {
      clock_sound(silent, silent_registers, tstates);
      clock_sound(audible, audible_registers, tstates);
      expect_same_counters(silent, audible);
    }
    samples = take_audio_samples(silent);
    EXPECT_EQ(samples.size(), SOUND_QUEUE_CAPACITY);
    for (float sample : samples) ASSERT_EQ(sample, 0.0F);
  }
}

}  // namespace
}  // namespace corvina
