// Cost of the sound generator per emulated second, driven the way the machine
// step drives it: once per instruction with that instruction's T-states.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/chips/sound.h"

namespace {

using corvina::SoundGenerator;

// Rounded instruction lengths of a typical CPC program, 4-24 T-states (the
// wait-state rule makes every length a multiple of 4), summing to exactly one
// second at 4 MHz.
std::vector<uint32_t> one_second_of_steps() {
  constexpr uint32_t kTstatesPerSecond = 4'000'000;
  std::mt19937 random(42);
  std::discrete_distribution<int> length({30, 25, 20, 12, 8, 5});  // 4, 8, ... 24
  std::vector<uint32_t> steps;
  uint32_t done = 0;
  while (done < kTstatesPerSecond) {
    uint32_t tstates = 4U * static_cast<uint32_t>(length(random) + 1);
    if (tstates > kTstatesPerSecond - done) tstates = kTstatesPerSecond - done;
    steps.push_back(tstates);
    done += tstates;
  }
  return steps;
}

// A busy register set: three tones, noise on one channel, an envelope.
std::array<uint8_t, 16> playing_registers() {
  std::array<uint8_t, 16> registers{};
  registers[0] = 142;
  registers[2] = 0x1C;
  registers[3] = 0x01;
  registers[4] = 71;
  registers[6] = 7;
  registers[7] = 0x30;  // tones on A-C, noise on A
  registers[8] = 15;
  registers[9] = 0x10;
  registers[10] = 11;
  registers[11] = 20;
  return registers;
}

void BM_ClockSoundOneEmulatedSecond(benchmark::State& state) {
  const std::vector<uint32_t> steps = one_second_of_steps();
  const std::array<uint8_t, 16> registers = playing_registers();
  SoundGenerator sound;
  corvina::restart_envelope(sound, 14);
  for (auto _ : state) {
    for (uint32_t tstates : steps) corvina::clock_sound(sound, registers, tstates);
    // The front end drains once per frame; once per second keeps the queue
    // bounded without measuring the copy 50 times.
    benchmark::DoNotOptimize(corvina::take_audio_samples(sound));
  }
  state.counters["steps"] = static_cast<double>(steps.size());
  state.SetLabel("one iteration = one emulated second");
}
BENCHMARK(BM_ClockSoundOneEmulatedSecond)->Unit(benchmark::kMillisecond);

}  // namespace
