// Cost of turning one frame of machine state into the 800 x 600 picture, the
// way the front end calls it once per displayed frame. Times are per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "config/config.h"
#include "core/machine/machine.h"
#include "core/machine/video.h"

namespace {

using corvina::Machine;

// A full standard screen of varied bytes in `mode`, the firmware's palette.
Machine busy_screen(uint8_t mode) {
  Machine machine = corvina::build_machine_from_config(corvina::Config{});
  const std::array<uint8_t, 16> inks = {4, 10, 19, 12, 11, 20, 21, 28, 24, 29, 5, 22, 6, 23, 30, 14};
  machine.screen_mode = mode;
  machine.inks = inks;
  machine.border = 4;
  for (auto& line : machine.line_attributes) line = corvina::LineAttributes{mode, inks, 4};
  for (uint32_t address = 0; address < 0x10000; ++address) {
    machine.memory.ram[address] = static_cast<uint8_t>(address * 37 + (address >> 8) * 11);
  }
  return machine;
}

void render_frames(benchmark::State& state, const Machine& machine) {
  corvina::FrameBuffer frame;
  for (auto _ : state) {
    corvina::render_screen(machine, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}

void BM_RenderMode1(benchmark::State& state) { render_frames(state, busy_screen(1)); }
void BM_RenderMode2(benchmark::State& state) { render_frames(state, busy_screen(2)); }

// As the emulation leaves it: every display line captured by the beam.
void BM_RenderMode2Captured(benchmark::State& state) {
  Machine machine = busy_screen(2);
  for (uint32_t line = 0; line < 200; ++line) {
    auto& bytes = machine.line_bytes[line];
    for (uint32_t k = 0; k < 80; ++k) bytes.push_back(static_cast<uint8_t>(line * 3 + k * 5));
  }
  render_frames(state, machine);
}

// The worst case for the per-line colour tables: raster bars that change an
// ink and the border on every line, so no line reuses the previous table.
void BM_RenderRasterBars(benchmark::State& state) {
  Machine machine = busy_screen(1);
  for (uint32_t line = 0; line < corvina::RECORDED_LINES; ++line) {
    machine.line_attributes[line].inks[0] = static_cast<uint8_t>(line % 32);
    machine.line_attributes[line].border = static_cast<uint8_t>((line + 7) % 32);
  }
  render_frames(state, machine);
}

BENCHMARK(BM_RenderMode1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMode2Captured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRasterBars)->Unit(benchmark::kMillisecond);

}  // namespace
