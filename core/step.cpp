#include "core/step.h"

#include <array>

#include "core/applog.h"
#include "core/autotype.h"
#include "core/bus.h"
#include "core/machine.h"
#include "core/psg.h"
#include "core/raster.h"
#include "core/status.h"
#include "core/tape.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "z80/cpu.h"

namespace corvina {
namespace {

// After this many reports further unimplemented opcodes are only counted (by
// the CPU, for the status report): a program looping over one would
// otherwise flood the log.
constexpr uint32_t UNIMPLEMENTED_REPORT_LIMIT = 10;

using OpcodeSet = std::array<bool, 256>;

constexpr OpcodeSet make_set(std::initializer_list<uint8_t> opcodes) {
  OpcodeSet set{};
  for (uint8_t op : opcodes) set[op] = true;
  return set;
}

// PUSH rr, RST n, EX (SP),HL: their stack cycles straddle the gate array's
// memory slots.
constexpr OpcodeSet STACK_OPCODES =
    make_set({0xC5, 0xD5, 0xE5, 0xF5, 0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF, 0xE3});

// After DD or FD: the stack forms above, LD (nn),IX, LD IX,(nn), LD (IX+d),n.
constexpr OpcodeSet INDEX_OPCODES = [] {
  OpcodeSet set = STACK_OPCODES;
  set[0x22] = set[0x2A] = set[0x36] = true;
  return set;
}();

// After ED: IN r,(C), OUT (C),r with the 16-bit loads from and to (nn), and
// the LDI/CPI/INI/OUTI family's single forms.
constexpr OpcodeSet ED_OPCODES = make_set({0x40, 0x43, 0x48, 0x4B, 0x50, 0x53, 0x58, 0x5B, 0x60, 0x63, 0x68,
                                           0x6B, 0x73, 0x78, 0x7B, 0xA0, 0xA2, 0xA8, 0xAA});

void report_unimplemented(Machine& machine, uint16_t address) {
  if (machine.unimplemented_count >= UNIMPLEMENTED_REPORT_LIMIT) return;
  ++machine.unimplemented_count;
  log_message(format("Unimplemented instruction at 0x{:04X}: {}", address, disassembly_text(machine, address)));
  if (machine.unimplemented_count == UNIMPLEMENTED_REPORT_LIMIT) {
    log_message("(further occurrences silenced, see the hardware status)");
  }
}

void stop_at_watchpoint(Machine& machine, uint16_t pc0) {
  const uint16_t address = machine.watch_hit.address;
  machine.watch_hit = WatchHit{};
  machine.running = 0;
  log_message(format("Watchpoint hit: write to 0x{:04X} at PC 0x{:04X}", address, pc0));
  log_message(disassembly_text(machine, pc0));
  log_message(format_registers(machine));
}

void record_step_trace(Machine& machine, uint16_t pc0, uint16_t sp0) {
  uint32_t bytes = 0;
  for (uint16_t i = 0; i < 4; ++i) {
    bytes |= uint32_t{read_byte(machine, static_cast<uint16_t>(pc0 + i))} << (8 * i);
  }
  record_trace(machine.trace, pc0, sp0, bytes);
}

void clock_devices(Machine& machine, uint32_t tstates) {
  {
    auto deck = machine.tape.access();
    // A stopped tape does nothing; spare the call on every instruction.
    if (deck->motor != 0) clock_tape(*deck, tstates);
    // The cassette signal is audible through the speaker while the tape runs.
    set_tape_level(machine.psg,
                   deck->motor != 0 && tape_signal_high(*deck) ? machine.psg.sound.tape_amplitude : 0.0F);
  }
  {
    auto fdc = machine.fdc.access();
    fdc->rotation_clock += tstates;
    fdc->busy_timer = fdc->busy_timer > tstates ? fdc->busy_timer - tstates : 0;
  }
  clock_psg(machine.psg, tstates);
  advance_scan_lines(machine, tstates);
}

}  // namespace

bool cpc_extra_wait_state(uint8_t b0, uint8_t b1) {
  switch (b0) {
    case 0xDD:
    case 0xFD:
      return INDEX_OPCODES[b1];
    case 0xED:
      return ED_OPCODES[b1];
    case 0x22:  // LD (nn),HL
    case 0x2A:  // LD HL,(nn)
      return true;
    default:
      return STACK_OPCODES[b0];
  }
}

uint32_t apply_wait_states(uint32_t raw_tstates, uint8_t b0, uint8_t b1) {
  const uint32_t rounded = raw_tstates == 0 ? 4 : (raw_tstates + 3) & ~3U;
  return rounded + (cpc_extra_wait_state(b0, b1) ? 4 : 0);
}

uint32_t step_machine(Machine& machine) {
  Z80Cpu& cpu = machine.cpu;
  const uint16_t pc0 = cpu.main.pc;

  if (!machine.breakpoints.empty() && machine.breakpoints.contains(pc0)) [[unlikely]] {
    if (machine.skip_breakpoint_once == 0) {
      machine.running = 0;
      machine.skip_breakpoint_once = 1;
      log_message(format("Breakpoint reached at 0x{:04X} (Total Ticks: {})", pc0, machine.total_tstates));
      return 0;
    }
  }
  machine.skip_breakpoint_once = 0;

  if (machine.trace.mode != TraceMode::Off) [[unlikely]] record_step_trace(machine, pc0, cpu.main.sp);

  // The wait-state rule classifies the instruction by its opcode bytes, read
  // before it runs: an instruction that pages ROM in or out (OUT (C),r to the
  // gate array) or overwrites its own bytes must not be judged by what sits
  // at its address afterwards.
  const uint8_t b0 = read_byte(machine, pc0);
  const uint8_t b1 = read_byte(machine, static_cast<uint16_t>(pc0 + 1));

  const uint8_t int_was_pending = cpu.int_pending;
  MachineBus bus{machine};
  const uint32_t raw_tstates = run_instruction(cpu, bus);

  if (cpu.unknown_opcode) [[unlikely]] {
    const uint16_t address = cpu.unknown_opcode->opcode_address;
    cpu.unknown_opcode.reset();
    report_unimplemented(machine, address);
  }

  // The gate array sees the acknowledge: it clears bit 5 of its line count so
  // that the next interrupt comes no sooner than 32 lines later.
  if (int_was_pending != 0 && cpu.int_pending == 0) {
    machine.interrupt_line_counter &= 0x1F;
    machine.interrupt_requested = 0;
  }
  if (machine.interrupt_cancel != 0) {
    machine.interrupt_cancel = 0;
    cpu.int_pending = 0;
  }

  if (machine.watch_hit.hit != 0) [[unlikely]] {
    stop_at_watchpoint(machine, pc0);
    return 0;
  }

  const uint32_t tstates = apply_wait_states(raw_tstates, b0, b1);
  machine.total_tstates += tstates;
  clock_devices(machine, tstates);
  return tstates;
}

uint32_t run_frame(Machine& machine, Autotype* typing) {
  machine.frame_done = 0;
  uint32_t tstates = 0;
  while (machine.running != 0 && machine.frame_done == 0 && tstates < FRAME_SLICE_TSTATES) {
    const uint32_t step = step_machine(machine);
    tstates += step;
    if (typing != nullptr) autotype_tick(*typing, machine.psg, step);
  }
  return tstates;
}

}  // namespace corvina
