// The cost of the CPU's memory accesses through the machine's Bus: every
// instruction makes one to six of them, so they bound the emulation speed.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/machine/bus.h"
#include "core/machine/machine.h"

namespace corvina {
namespace {

Machine bench_machine() {
  Machine machine = build_machine_from_config(Config{});
  machine.memory.rom_slot_present[0] = 1;
  memory_update_pages(machine.memory);
  return machine;
}

// 64 K reads sweeping all four blocks (ROM and RAM pages).
void BM_ReadByteSweep(benchmark::State& state) {
  Machine machine = bench_machine();
  MachineBus bus{machine};
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t address = 0; address < 0x10000; ++address) {
      sum += bus.read_byte(static_cast<uint16_t>(address * 0x9E37));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_ReadByteSweep);

// 64 K writes with no watchpoint set (the normal case) and with one.
void BM_WriteByteSweep(benchmark::State& state) {
  Machine machine = bench_machine();
  if (state.range(0) != 0) machine.watchpoints.insert(0x1234);
  MachineBus bus{machine};
  for (auto _ : state) {
    for (uint32_t address = 0; address < 0x10000; ++address) {
      bus.write_byte(static_cast<uint16_t>(address * 0x9E37), static_cast<uint8_t>(address));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_WriteByteSweep)->Arg(0)->Arg(1);

// A RAM-configuration write, as the firmware makes on bank switches.
void BM_SelectRam(benchmark::State& state) {
  Machine machine = bench_machine();
  uint8_t config = 0;
  for (auto _ : state) {
    memory_select_ram(machine.memory, 0x7FFF, static_cast<uint8_t>(0xC0 | (config++ & 7)));
    benchmark::DoNotOptimize(machine.memory.read_pages);
  }
}
BENCHMARK(BM_SelectRam);

// A whole power-cycle rebuild's allocation: fresh memory of 4 MB of ROM
// slots plus RAM.
void BM_NewMemory(benchmark::State& state) {
  for (auto _ : state) {
    Memory memory = new_memory(0);
    benchmark::DoNotOptimize(memory.ram.data());
  }
}
BENCHMARK(BM_NewMemory);

}  // namespace
}  // namespace corvina

namespace corvina {
namespace {

void BM_BuildMachine(benchmark::State& state) {
  for (auto _ : state) {
    Machine machine = build_machine_from_config(Config{});
    benchmark::DoNotOptimize(machine.memory.ram.data());
  }
}
BENCHMARK(BM_BuildMachine);

}  // namespace
}  // namespace corvina
