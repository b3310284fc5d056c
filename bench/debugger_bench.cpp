// Cost of the debugger's hooks: the machine step with the trace off, on and
// in calls mode (the trace records before every instruction it keeps), and
// the texts the status window rebuilds every frame (register dump and
// hardware status report).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "config/config.h"
#include "core/chips/memory.h"
#include "core/debugger/hardware_report.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"
#include "core/machine/step.h"
#include "core/machine/trace.h"

namespace {

using namespace corvina;

// 4000 LD B,0; 4002 INC A; 4003 DJNZ 4002; 4005 CALL 400B; 4008 JP 4000;
// 400B RET: a loop mixing plain instructions and control flow.
Machine loop_machine() {
  Machine machine = build_machine_from_config(Config{});
  memory_set_rom_enables(machine.memory, false, false);
  const std::vector<uint8_t> program = {0x06, 0x00, 0x3C, 0x10, 0xFD, 0xCD, 0x0B, 0x40,
                                        0xC3, 0x00, 0x40, 0xC9};
  uint16_t address = 0x4000;
  for (uint8_t byte : program) write_byte(machine.memory, address++, byte);
  machine.cpu.main.pc = 0x4000;
  machine.cpu.main.sp = 0xC000;
  return machine;
}

void BM_StepWithTrace(benchmark::State& state) {
  Machine machine = loop_machine();
  start_trace(machine.trace, static_cast<TraceMode>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(step_machine(machine));
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(format_trace_status(machine.trace));
}
BENCHMARK(BM_StepWithTrace)->Arg(0)->Arg(1)->Arg(2);

void BM_RegisterDump(benchmark::State& state) {
  const Machine machine = loop_machine();
  for (auto _ : state) benchmark::DoNotOptimize(format_registers(machine));
}
BENCHMARK(BM_RegisterDump);

void BM_HardwareStatusReport(benchmark::State& state) {
  const Machine machine = loop_machine();
  for (auto _ : state) benchmark::DoNotOptimize(hardware_status_report(machine, 1));
}
BENCHMARK(BM_HardwareStatusReport);

void BM_TraceDumpAll(benchmark::State& state) {
  Machine machine = loop_machine();
  start_trace(machine.trace, TraceMode::On);
  for (uint32_t i = 0; i < TRACE_CAPACITY; ++i) step_machine(machine);
  for (auto _ : state) benchmark::DoNotOptimize(format_trace_dump(machine.trace, TRACE_DUMP_ALL));
}
BENCHMARK(BM_TraceDumpAll);

}  // namespace
