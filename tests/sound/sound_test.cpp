#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/chips/sound.h"
#include "support/signal.h"

namespace corvina {
namespace {

using Registers = std::array<uint8_t, 16>;

constexpr uint32_t kTicksPerSecond = 1'000'000;
constexpr uint32_t kTstatesPerSecond = 4'000'000;

// Registers with every channel silenced and both sources off: the quiet state
// that the firmware leaves the chip in.
Registers quiet_registers() {
  Registers registers{};
  registers[7] = 0x3F;
  return registers;
}

// Writes one register as the PPI does: R13 restarts the envelope after the
// store, whatever the value was before.
void write_register(Registers& registers, SoundGenerator& sound, int r, uint8_t value) {
  registers[r] = value;
  if (r == 13) restart_envelope(sound, value);
}

void set_tone_period(Registers& registers, int channel, uint32_t period) {
  registers[2 * channel] = static_cast<uint8_t>(period & 0xFF);
  registers[2 * channel + 1] = static_cast<uint8_t>((period >> 8) & 0x0F);
}

std::vector<float> run_seconds(SoundGenerator& sound, const Registers& registers, uint32_t seconds) {
  std::vector<float> all;
  for (uint32_t s = 0; s < seconds; ++s) {
    run_sound(sound, registers, kTicksPerSecond);
    const std::vector<float> part = take_audio_samples(sound);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(SoundGenerator, PowerOnValues) {
  const SoundGenerator sound;
  EXPECT_EQ(queued_sample_count(sound), 0U);
  EXPECT_EQ(sound.tstate_remainder, 0U);
  EXPECT_EQ(sound.prescaler, 0U);
  EXPECT_EQ(sound.tone_counters, (std::array<uint16_t, 3>{0, 0, 0}));
  EXPECT_EQ(sound.tone_outputs, (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(sound.noise_counter, 0);
  EXPECT_EQ(sound.noise_half, 0);
  EXPECT_EQ(sound.noise_lfsr, 1U);
  EXPECT_EQ(sound.envelope_counter, 0U);
  EXPECT_EQ(sound.envelope_half, 0);
  EXPECT_EQ(sound.envelope_step, 15);
  EXPECT_EQ(sound.envelope_attack, 0);
  EXPECT_EQ(sound.envelope_alternate, 0);
  EXPECT_EQ(sound.envelope_hold, 1);
  EXPECT_EQ(sound.envelope_holding, 0);
  EXPECT_EQ(sound.envelope_volume, 15);
  EXPECT_EQ(sound.resample_phase, 0U);
  EXPECT_EQ(sound.sample_sum, 0.0F);
  EXPECT_EQ(sound.sample_count, 0U);
  EXPECT_EQ(sound.tape_level, 0.0F);
  EXPECT_FLOAT_EQ(sound.tape_amplitude, 0.1F);
}

TEST(SoundGenerator, VolumeTableRisesFromSilenceToFullScale) {
  EXPECT_EQ(VOLUME_TABLE[0], 0.0F);
  EXPECT_EQ(VOLUME_TABLE[15], 1.0F);
  for (size_t v = 1; v < VOLUME_TABLE.size(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_GT(VOLUME_TABLE[v], VOLUME_TABLE[v - 1]);
  }
}

// Datasheet: tone frequency = fCLOCK / (16 x TP), here 1 MHz / 16 / TP.
TEST(SoundTone, FrequencyIsClockOver16TimesPeriod) {
  for (uint32_t period : {71U, 142U, 284U, 1000U, 4095U}) {
    SCOPED_TRACE(period);
    SoundGenerator sound;
    Registers registers = quiet_registers();
    set_tone_period(registers, 0, period);
    registers[7] = 0x3E;  // tone A only
    registers[8] = 15;
    const std::vector<float> samples = run_seconds(sound, registers, 2);
    ASSERT_EQ(samples.size(), 2U * SOUND_SAMPLE_RATE);
    EXPECT_NEAR(test::measured_frequency(samples), 62'500.0 / period, 1.0);
  }
}

TEST(SoundTone, EachChannelReadsItsOwnPeriodAndEnable) {
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    SoundGenerator sound;
    Registers registers = quiet_registers();
    set_tone_period(registers, channel, 284);
    // The other two channels get a different pitch but no tone enable, and
    // full volume: they add a constant that must not disturb the pitch.
    set_tone_period(registers, (channel + 1) % 3, 71);
    set_tone_period(registers, (channel + 2) % 3, 71);
    registers[7] = static_cast<uint8_t>(0x3F & ~(1 << channel));
    registers[8] = registers[9] = registers[10] = 15;
    const std::vector<float> samples = run_seconds(sound, registers, 1);
    EXPECT_NEAR(test::measured_frequency(samples), 62'500.0 / 284, 1.0);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_NEAR(*low, 2.0F / 3.0F, 1e-5F);
    EXPECT_NEAR(*high, 1.0F, 1e-5F);
  }
}

// The high part of a tone period is four bits and a period of 0 plays as 1.
TEST(SoundTone, PeriodDecoding) {
  struct Case {
    uint8_t low;
    uint8_t high;
    uint32_t same_as;
  };
  const Case cases[] = {{0x00, 0x00, 1}, {0x01, 0x00, 1}, {0x00, 0x10, 1}, {0x34, 0xF2, 0x234}, {0xFF, 0xFF, 0xFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R0=" << int{c.low} << " R1=" << int{c.high});
    Registers written = quiet_registers();
    written[0] = c.low;
    written[1] = c.high;
    written[7] = 0x3E;
    written[8] = 15;
    Registers reference = written;
    set_tone_period(reference, 0, c.same_as);
    SoundGenerator a;
    SoundGenerator b;
    run_sound(a, written, 100'000);
    run_sound(b, reference, 100'000);
    EXPECT_EQ(take_audio_samples(a), take_audio_samples(b));
    EXPECT_EQ(snapshot_sound_registers(written).tone_periods[0], c.same_as);
  }
}

// Expected volume over three cycles of each shape, from the datasheet's
// envelope drawings: F = falling 15..0, R = rising 0..15, L = low 0, H = high 15.
struct ShapeCase {
  uint8_t shape;
  const char* cycles;
};
constexpr ShapeCase kShapes[] = {
    {0, "FLL"},  {1, "FLL"},  {2, "FLL"},  {3, "FLL"},  {4, "RLL"},  {5, "RLL"},
    {6, "RLL"},  {7, "RLL"},  {8, "FFF"},  {9, "FLL"},  {10, "FRF"}, {11, "FHH"},
    {12, "RRR"}, {13, "RHH"}, {14, "RFR"}, {15, "RLL"},
};

int expected_volume(char cycle, int step) {
  switch (cycle) {
    case 'F': return 15 - step;
    case 'R': return step;
    case 'L': return 0;
    default: return 15;
  }
}

TEST(SoundEnvelope, SixteenShapesFollowTheDatasheetDrawings) {
  constexpr uint32_t kPeriod = 3;
  constexpr uint32_t kTicksPerStep = 16 * kPeriod;  // two envelope periods of 8 ticks per count
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(testing::Message() << "shape " << int{c.shape});
    SoundGenerator sound;
    Registers registers = quiet_registers();
    registers[11] = kPeriod;
    write_register(registers, sound, 13, c.shape);
    // Sample each step in its middle so that the prescaler's phase at the
    // restart does not matter.
    run_sound(sound, registers, kTicksPerStep / 2);
    for (int cycle = 0; cycle < 3; ++cycle) {
      for (int step = 0; step < 16; ++step) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle << " step " << step);
        ASSERT_EQ(sound.envelope_volume, expected_volume(c.cycles[cycle], step));
        run_sound(sound, registers, kTicksPerStep);
      }
    }
  }
}

// Datasheet: envelope repetition = fCLOCK / (256 x EP) for the sawtooth; a
// triangle is two sawtooth cycles long.
TEST(SoundEnvelope, RepeatingShapesRunAtClockOver256TimesPeriod) {
  struct Case {
    uint8_t shape;
    uint32_t period;
    double cycle_ticks;
  };
  const Case cases[] = {
      {8, 2, 256.0 * 2}, {8, 10, 256.0 * 10}, {8, 100, 256.0 * 100}, {12, 10, 256.0 * 10},
      {10, 2, 512.0 * 2}, {10, 10, 512.0 * 10}, {14, 10, 512.0 * 10}, {14, 300, 512.0 * 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << int{c.shape} << " period " << c.period);
    SoundGenerator sound;
    Registers registers = quiet_registers();
    registers[8] = 0x10;
    registers[11] = static_cast<uint8_t>(c.period & 0xFF);
    registers[12] = static_cast<uint8_t>(c.period >> 8);
    write_register(registers, sound, 13, c.shape);
    const std::vector<float> samples = run_seconds(sound, registers, 2);
    EXPECT_NEAR(test::measured_frequency(samples), kTicksPerSecond / c.cycle_ticks, 1.0);
  }
}

TEST(SoundEnvelope, PeriodZeroPlaysAsOne) {
  SoundGenerator a;
  SoundGenerator b;
  Registers zero = quiet_registers();
  zero[8] = 0x10;
  Registers one = zero;
  one[11] = 1;
  write_register(zero, a, 13, 8);
  write_register(one, b, 13, 8);
  run_sound(a, zero, 50'000);
  run_sound(b, one, 50'000);
  EXPECT_EQ(take_audio_samples(a), take_audio_samples(b));
}

TEST(SoundEnvelope, WritingR13RestartsEvenWithTheSameValue) {
  SoundGenerator sound;
  Registers registers = quiet_registers();
  registers[11] = 1;
  write_register(registers, sound, 13, 9);
  run_sound(sound, registers, 16 * 20);
  ASSERT_EQ(sound.envelope_volume, 0);
  ASSERT_EQ(sound.envelope_holding, 1);
  write_register(registers, sound, 13, 9);
  EXPECT_EQ(sound.envelope_volume, 15);
  EXPECT_EQ(sound.envelope_holding, 0);
  run_sound(sound, registers, 16 * 5 + 8);
  EXPECT_EQ(sound.envelope_volume, 10);
}

TEST(SoundEnvelope, AmplitudeBit4SelectsTheEnvelopeVolume) {
  SoundGenerator sound;
  Registers registers = quiet_registers();
  registers[8] = 0x10 | 3;  // the low bits are ignored with bit 4 set
  registers[11] = 1;
  write_register(registers, sound, 13, 13);  // rise once, then hold at 15
  run_sound(sound, registers, 1'000);
  take_audio_samples(sound);
  run_sound(sound, registers, 10'000);
  for (float s : take_audio_samples(sound)) ASSERT_FLOAT_EQ(s, VOLUME_TABLE[15] / 3.0F);
  write_register(registers, sound, 13, 9);  // fall once, then hold at 0
  run_sound(sound, registers, 1'000);
  take_audio_samples(sound);
  run_sound(sound, registers, 10'000);
  for (float s : take_audio_samples(sound)) ASSERT_EQ(s, 0.0F);
}

// Counts noise shift-register steps over `ticks` by watching the register
// change (it changes on every step: no state but 0 maps to itself).
uint32_t count_noise_steps(uint8_t r6, uint32_t ticks) {
  SoundGenerator sound;
  Registers registers = quiet_registers();
  registers[6] = r6;
  uint32_t steps = 0;
  for (uint32_t t = 0; t < ticks; t += 8) {
    const uint32_t before = sound.noise_lfsr;
    run_sound(sound, registers, 8);
    if (sound.noise_lfsr != before) ++steps;
  }
  return steps;
}

// The shift register steps on every second noise period: every 16 x NP ticks.
TEST(SoundNoise, StepsEverySecondNoisePeriod) {
  struct Case {
    uint8_t r6;
    uint32_t effective_period;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {7, 7}, {31, 31}, {0xFF, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R6=" << int{c.r6});
    constexpr uint32_t kSteps = 500;
    EXPECT_EQ(count_noise_steps(c.r6, kSteps * 16 * c.effective_period), kSteps);
  }
}

TEST(SoundNoise, SequenceRepeatsAfter131071Steps) {
  SoundGenerator sound;
  Registers registers = quiet_registers();
  registers[6] = 1;
  uint32_t ones = 0;
  for (uint32_t step = 1; step < 131'071; ++step) {
    run_sound(sound, registers, 16);
    ones += sound.noise_lfsr & 1U;
    ASSERT_NE(sound.noise_lfsr, 1U) << "early repeat at step " << step;
    ASSERT_LT(sound.noise_lfsr, 1U << 17);
  }
  run_sound(sound, registers, 16);
  EXPECT_EQ(sound.noise_lfsr, 1U);
  // A maximal-length sequence holds one more 1 than 0s: 65,536 ones.
  EXPECT_EQ(ones + (sound.noise_lfsr & 1U), 65'536U);
}

// R7 bits 3-5 enable noise on A, B and C: the enabled channel (alone with its
// tone off) switches between silence and its volume, the other two, with both
// sources off, stay at theirs.
TEST(SoundNoise, NoiseEnableGatesItsOwnChannel) {
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    SoundGenerator sound;
    Registers registers = quiet_registers();
    registers[6] = 5;
    registers[7] = static_cast<uint8_t>(0x3F & ~(8 << channel));
    registers[8] = registers[9] = registers[10] = 15;
    run_sound(sound, registers, 200'000);
    const std::vector<float> samples = take_audio_samples(sound);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    // Box-averaged noise rarely stays at one level for a whole sample at this
    // rate, but over 8,820 samples both extremes are reached.
    EXPECT_NEAR(*low, 2.0F / 3.0F, 1e-5F);
    EXPECT_NEAR(*high, 1.0F, 1e-5F);
  }
}

// Sample playback writes volumes to a channel with both sources disabled and
// relies on the output being exactly that level, whatever the counters do.
TEST(SoundMixer, DisabledSourcesGiveAConstantLevel) {
  struct Case {
    uint8_t r7;
    std::array<uint8_t, 3> amplitudes;
    float level;
  };
  const Case cases[] = {
      {0x3F, {0, 0, 0}, 0.0F},
      {0x3F, {15, 0, 0}, 1.0F / 3.0F},
      {0x3F, {0, 15, 0}, 1.0F / 3.0F},
      {0x3F, {15, 15, 15}, 1.0F},
      {0x3F, {8, 0, 0}, VOLUME_TABLE[8] / 3.0F},
      {0xFF, {15, 0, 0}, 1.0F / 3.0F},       // bits 6-7 (I/O direction) do not matter
      {0x3E, {0, 15, 15}, 2.0F / 3.0F},      // A's tone runs but A is silent
      {0x2F, {15, 0, 0}, 1.0F / 3.0F},       // B's noise runs but B is silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R7=" << int{c.r7} << " R8=" << int{c.amplitudes[0]}
                                    << " R9=" << int{c.amplitudes[1]} << " R10=" << int{c.amplitudes[2]});
    SoundGenerator sound;
    Registers registers{};
    set_tone_period(registers, 0, 3);
    set_tone_period(registers, 1, 5);
    set_tone_period(registers, 2, 7);
    registers[6] = 1;
    registers[7] = c.r7;
    registers[8] = c.amplitudes[0];
    registers[9] = c.amplitudes[1];
    registers[10] = c.amplitudes[2];
    run_sound(sound, registers, 100'000);
    const std::vector<float> samples = take_audio_samples(sound);
    ASSERT_FALSE(samples.empty());
    for (float s : samples) ASSERT_NEAR(s, c.level, 1e-6F);
  }
}

TEST(SoundMixer, TapeLevelLiftsEveryTick) {
  struct Case {
    uint8_t r8;
    float tape_level;
    float expected;
  };
  const Case cases[] = {
      {0, 0.0F, 0.0F}, {0, 0.1F, 0.1F}, {15, 0.1F, 1.0F / 3.0F + 0.1F}, {15, 1.0F, 1.0F / 3.0F + 1.0F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R8=" << int{c.r8} << " tape " << c.tape_level);
    SoundGenerator sound;
    sound.tape_level = c.tape_level;
    Registers registers = quiet_registers();
    registers[8] = c.r8;
    run_sound(sound, registers, 50'000);
    const std::vector<float> samples = take_audio_samples(sound);
    ASSERT_FALSE(samples.empty());
    for (float s : samples) ASSERT_NEAR(s, c.expected, 1e-5F);
  }
}

// Each sample is the plain average of the ticks since the previous one: the
// first sample covers ticks 0-22 (44,100 x 23 is the first multiple to pass
// 1,000,000).
TEST(SoundResampler, SampleIsTheAverageOfItsTicks) {
  SoundGenerator sound;
  const Registers registers = quiet_registers();
  double sum = 0.0;
  for (int tick = 0; tick < 23; ++tick) {
    ASSERT_EQ(queued_sample_count(sound), 0U);
    sound.tape_level = static_cast<float>(tick) * 0.01F;
    sum += sound.tape_level;
    run_sound(sound, registers, 1);
  }
  const std::vector<float> samples = take_audio_samples(sound);
  ASSERT_EQ(samples.size(), 1U);
  EXPECT_NEAR(samples[0], sum / 23.0, 1e-6);
  EXPECT_EQ(sound.sample_count, 0U);
  EXPECT_EQ(sound.resample_phase, 23U * 44'100U - 1'000'000U);
}

TEST(SoundResampler, ThreeTstatesMakeNoTickAndTheNextOneDoes) {
  SoundGenerator sound;
  const Registers registers = quiet_registers();
  clock_sound(sound, registers, 3);
  EXPECT_EQ(sound.tstate_remainder, 3U);
  EXPECT_EQ(sound.sample_count, 0U);
  EXPECT_EQ(sound.prescaler, 0U);
  clock_sound(sound, registers, 1);
  EXPECT_EQ(sound.tstate_remainder, 0U);
  EXPECT_EQ(sound.sample_count, 1U);
  EXPECT_EQ(sound.prescaler, 1U);
  clock_sound(sound, registers, 0);
  EXPECT_EQ(sound.sample_count, 1U);
}

// One emulated second yields exactly 44,100 samples however the machine
// splits it into steps.
TEST(SoundResampler, OneSecondIsExactly44100SamplesForAnyStepMix) {
  struct Case {
    const char* name;
    uint32_t min_step;
    uint32_t max_step;
  };
  const Case cases[] = {{"1", 1, 1}, {"3", 3, 3}, {"4", 4, 4}, {"7", 7, 7}, {"24", 24, 24},
                        {"4..24", 4, 24}, {"1..100", 1, 100}, {"1000..70000", 1000, 70'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundGenerator sound;
    Registers registers = quiet_registers();
    registers[8] = 15;
    std::mt19937 random(1234);
    std::uniform_int_distribution<uint32_t> step(c.min_step, c.max_step);
    for (int second = 1; second <= 2; ++second) {
      uint32_t done = 0;
      while (done < kTstatesPerSecond) {
        const uint32_t tstates = std::min(step(random), kTstatesPerSecond - done);
        clock_sound(sound, registers, tstates);
        done += tstates;
      }
      EXPECT_EQ(sound.tstate_remainder, 0U);
      EXPECT_EQ(queued_sample_count(sound), SOUND_SAMPLE_RATE) << "second " << second;
      // Whole seconds leave the resampler exactly where it started.
      EXPECT_EQ(sound.resample_phase, 0U);
      EXPECT_EQ(sound.sample_count, 0U);
      take_audio_samples(sound);
    }
  }
}

TEST(SoundQueue, KeepsTheNewestSecondAndDropsTheOldest) {
  SoundGenerator sound;
  Registers registers = quiet_registers();
  run_sound(sound, registers, kTicksPerSecond);  // one second of silence
  EXPECT_EQ(queued_sample_count(sound), SOUND_QUEUE_CAPACITY);
  registers[8] = 15;
  run_sound(sound, registers, kTicksPerSecond / 2);  // half a second at 1/3
  EXPECT_EQ(queued_sample_count(sound), SOUND_QUEUE_CAPACITY);
  run_sound(sound, registers, 100);
  EXPECT_EQ(queued_sample_count(sound), SOUND_QUEUE_CAPACITY);
  const std::vector<float> samples = take_audio_samples(sound);
  ASSERT_EQ(samples.size(), SOUND_QUEUE_CAPACITY);
  EXPECT_EQ(queued_sample_count(sound), 0U);
  EXPECT_TRUE(take_audio_samples(sound).empty());
  // 22,050 + 4 loud samples at the end, the rest of the silent second before.
  const size_t loud = SOUND_SAMPLE_RATE / 2 + 4;
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    if (i < samples.size() - loud) {
      ASSERT_EQ(samples[i], 0.0F);
    } else {
      ASSERT_NEAR(samples[i], 1.0F / 3.0F, 1e-6F);
    }
  }
}

TEST(SoundQueue, TakeReturnsOldestFirstAcrossTheRingsWrap) {
  SoundGenerator sound;
  const Registers registers = quiet_registers();
  // Fill past the capacity with a rising tape level so each sample is distinct.
  uint32_t emitted = 0;
  while (emitted < SOUND_QUEUE_CAPACITY + 1000) {
    sound.tape_level = static_cast<float>(emitted) / 100'000.0F;
    run_sound(sound, registers, 1);
    if (sound.sample_count == 0) ++emitted;  // the tick closed a sample
  }
  const std::vector<float> samples = take_audio_samples(sound);
  ASSERT_EQ(samples.size(), SOUND_QUEUE_CAPACITY);
  EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
  EXPECT_GT(samples.front(), 0.009F);  // the first thousand were dropped
}

}  // namespace
}  // namespace corvina
