#include "core/machine/step.h"

#include <algorithm>
#include <array>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/chips/psg.h"
#include "core/machine/autotype.h"
#include "core/machine/bus.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "core/machine/raster.h"
#include "core/machine/status.h"
#include "core/machine/tape.h"
#include "core/machine/trace.h"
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

// The extra microsecond by first byte: 0 or 4 T-states, or PREFIX_PAYS_BY_SECOND
// when the second byte decides (DD, FD and ED).
constexpr uint8_t PREFIX_PAYS_BY_SECOND = 0xFF;

constexpr std::array<uint8_t, 256> FIRST_BYTE_WAIT = [] {
  std::array<uint8_t, 256> table{};
  for (size_t op = 0; op < 256; ++op) table[op] = STACK_OPCODES[op] ? 4 : 0;
  table[0x22] = table[0x2A] = 4;  // LD (nn),HL and LD HL,(nn)
  table[0xDD] = table[0xFD] = table[0xED] = PREFIX_PAYS_BY_SECOND;
  return table;
}();

constexpr std::array<uint8_t, 256> wait_by_second(const OpcodeSet& set) {
  std::array<uint8_t, 256> table{};
  for (size_t op = 0; op < 256; ++op) table[op] = set[op] ? 4 : 0;
  return table;
}
constexpr std::array<uint8_t, 256> INDEX_SECOND_BYTE_WAIT = wait_by_second(INDEX_OPCODES);
constexpr std::array<uint8_t, 256> ED_SECOND_BYTE_WAIT = wait_by_second(ED_OPCODES);

// The extra microsecond of the instruction at `pc`, read before it runs (see
// step_machine): one table lookup, a second only after a prefix.
inline uint32_t extra_wait_tstates(const Memory& memory, uint16_t pc) {
  const uint8_t b0 = read_byte(memory, pc);
  const uint8_t wait = FIRST_BYTE_WAIT[b0];
  if (wait != PREFIX_PAYS_BY_SECOND) return wait;
  const uint8_t b1 = read_byte(memory, static_cast<uint16_t>(pc + 1));
  return b0 == 0xED ? ED_SECOND_BYTE_WAIT[b1] : INDEX_SECOND_BYTE_WAIT[b1];
}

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

// A run of instructions between two device events. The CPU runs alone while
// the devices wait; `unclocked` is the time they have not seen yet. Before any
// port access they catch up to the start of the accessing instruction (as if
// they had been clocked after every step), and the run ends after that
// instruction so that the next one starts from a fresh schedule.
struct Batch {
  uint32_t unclocked = 0;  // T-states run that the devices have not had
  uint32_t deadline = 0;   // the run ends once unclocked reaches this
  uint32_t ran = 0;        // T-states the devices have had during the run
  CaptureWindow watch;     // RAM whose write must let the line capture catch up
};

void clock_batch(Machine& machine, Batch& batch) {
  if (batch.unclocked == 0) return;
  clock_devices(machine, batch.unclocked);
  batch.ran += batch.unclocked;
  batch.unclocked = 0;
}

// The Bus of a batch: the CPU's memory as MachineBus has it, less the
// watchpoint test (a batch runs only without debugger hooks), plus the line
// capture's catch-up and the devices' catch-up before port accesses.
struct BatchBus {
  Machine& machine;
  Batch& batch;

  uint8_t read_byte(uint16_t address) const { return corvina::read_byte(machine.memory, address); }
  void write_byte(uint16_t address, uint8_t value) {
    uint8_t* const target = machine.memory.write_pages[address >> 14] + (address & 0x3FFF);
    const auto offset = static_cast<size_t>(target - machine.memory.ram.data());
    if (offset - batch.watch.first < batch.watch.span) [[unlikely]] {
      // The beam has passed bytes it has not captured yet; it read them
      // before this write.
      capture_to(machine, batch.unclocked);
      batch.watch = pending_capture_window(machine);
    }
    *target = value;
  }
  uint16_t read_word(uint16_t address) const { return corvina::read_word(machine.memory, address); }
  void write_word(uint16_t address, uint16_t value) {
    write_byte(address, static_cast<uint8_t>(value));
    write_byte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  }
  uint8_t port_in(uint16_t port) {
    catch_up_for_port();
    return machine_port_in(machine, port);
  }
  void port_out(uint16_t port, uint8_t value) {
    catch_up_for_port();
    machine_port_out(machine, port, value);
  }

 private:
  void catch_up_for_port() {
    clock_batch(machine, batch);
    batch.deadline = 0;
  }
};

static_assert(Bus<BatchBus>);

// Whether the machine must run one exact step at a time: a debugger hook
// (breakpoints, watchpoints, the trace) looks at every instruction, the tape's
// signal reaches the sound and PPI port B on every step while its motor
// runs, and the automatic typing presses its keys between steps.
bool needs_single_steps(Machine& machine, const Autotype* typing) {
  if (!machine.breakpoints.empty() || !machine.watchpoints.empty() || machine.trace.mode != TraceMode::Off) return true;
  if (typing != nullptr && typing->state != AutotypeState::Done) return true;
  return machine.tape.with([](const TapeDeck& deck) { return deck.motor != 0; });
}

// Runs instructions until the next device event (the end of the scan line,
// a port access, the end of the slice), then clocks the devices once with
// the time run. The same instructions, interrupts and device states as
// step_machine one step at a time; returns the T-states run.
uint32_t run_batch(Machine& machine, uint32_t slice_left) {
  Batch batch;
  batch.deadline = std::min(TSTATES_PER_LINE - machine.line_accumulator, slice_left);
  batch.watch = pending_capture_window(machine);
  BatchBus bus{machine, batch};
  Z80Cpu& cpu = machine.cpu;
  machine.skip_breakpoint_once = 0;
  do {
    const uint32_t extra = extra_wait_tstates(machine.memory, cpu.main.pc);
    const uint8_t int_was_pending = cpu.int_pending;
    const uint32_t raw_tstates = run_instruction(cpu, bus);
    if (cpu.unknown_opcode) [[unlikely]] {
      const uint16_t address = cpu.unknown_opcode->opcode_address;
      cpu.unknown_opcode.reset();
      report_unimplemented(machine, address);
    }
    // The gate array's acknowledge handling, as in step_machine.
    if (int_was_pending != 0 && cpu.int_pending == 0) {
      machine.interrupt_line_counter &= 0x1F;
      machine.interrupt_requested = 0;
    }
    if (machine.interrupt_cancel != 0) {
      machine.interrupt_cancel = 0;
      cpu.int_pending = 0;
    }
    const uint32_t tstates = (raw_tstates == 0 ? 4 : (raw_tstates + 3) & ~3U) + extra;
    machine.total_tstates += tstates;
    batch.unclocked += tstates;
  } while (batch.unclocked < batch.deadline);
  clock_batch(machine, batch);
  return batch.ran;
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
  const uint32_t extra_wait = extra_wait_tstates(machine.memory, pc0);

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

  const uint32_t tstates = (raw_tstates == 0 ? 4 : (raw_tstates + 3) & ~3U) + extra_wait;
  machine.total_tstates += tstates;
  clock_devices(machine, tstates);
  return tstates;
}

uint32_t run_frame(Machine& machine, Autotype* typing) {
  machine.frame_done = 0;
  uint32_t tstates = 0;
  while (machine.running != 0 && machine.frame_done == 0 && tstates < FRAME_SLICE_TSTATES) {
    if (needs_single_steps(machine, typing)) {
      const uint32_t step = step_machine(machine);
      tstates += step;
      if (typing != nullptr) autotype_tick(*typing, machine.psg, step);
    } else {
      tstates += run_batch(machine, FRAME_SLICE_TSTATES - tstates);
    }
  }
  return tstates;
}

}  // namespace corvina
