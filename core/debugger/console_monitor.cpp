// The monitor commands: memory, search, stepping, breakpoints, watchpoints,
// disassembly and the raw RAM dump.
#include <algorithm>
#include <unordered_set>

#include "base/text_format.h"
#include "core/debugger/console_commands.h"
#include "core/machine/bus.h"
#include "core/machine/machine.h"
#include "core/machine/raster.h"
#include "core/machine/status.h"
#include "core/machine/step.h"
#include "z80/disasm.h"

namespace corvina {
namespace {

// The CPU's view of memory, read-only: all the disassembler needs.
struct MachineReader {
  // Held by reference, so the reader must not outlive the machine; run_disassemble builds it on
  // the stack for one listing.
  const Machine& machine;
  uint8_t read_byte(uint16_t address) const { return corvina::read_byte(machine, address); }
};

// One line per address in the set's iteration order, which std::unordered_set leaves unspecified,
// so the list is not sorted; an empty set gives `empty_text` instead.
std::string address_list(const std::unordered_set<uint16_t>& addresses, std::string_view empty_text) {
  if (addresses.empty()) return std::string(empty_text);
  std::string text;
  for (const uint16_t address : addresses) text += format("0x{:04X}\n", address);
  return text;
}

std::string memory_line(const Machine& machine, uint16_t address, uint8_t value) {
  // Shared by show and set so both print the same row: four hex digits, four spaces, two hex
  // digits, then the mapping description in brackets.
  return format("{:04X}    {:02X} ({})\n", address, value, describe_address_mapping(machine, address));
}

}  // namespace

ConsoleOutput run_show_memory(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  const uint16_t a = address.value();
  const uint8_t cpu_byte = read_byte(machine, a);
  const uint8_t ram_byte = read_ram_byte(machine, a);
  // read_byte gives what the CPU sees and read_ram_byte the RAM itself; only when they differ is a
  // fourth column with the RAM byte added.
  if (cpu_byte == ram_byte) return memory_line(machine, a, cpu_byte);
  return format("{:04X}    {:02X} ({})    RAM: {:02X}\n", a, cpu_byte, describe_address_mapping(machine, a),
                ram_byte);
}

ConsoleOutput run_set_memory(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  const auto value = parse_byte_argument(command.second_arg);
  if (!value.ok()) return value.error();
  // The CPU's write path, so a watchpoint on the address stops the next step.
  write_byte(machine, address.value(), value.value());
  return memory_line(machine, address.value(), value.value());
}

ConsoleOutput run_search_byte(Machine& machine, const ConsoleCommand& command) {
  const auto value = parse_byte_argument(command.first_arg);
  if (!value.ok()) return value.error();
  const uint8_t wanted = value.value();
  std::string text = format("Searching for byte 0x{:02X} in memory...\n", wanted);
  uint32_t found = 0;
  // The counter is 32-bit so the loop can end: a uint16_t would wrap from 0xFFFF back to 0 and
  // never pass the bound. All 65536 addresses are read through the CPU's view.
  for (uint32_t a = 0; a <= 0xFFFF; ++a) {
    const auto address = static_cast<uint16_t>(a);
    if (read_byte(machine, address) != wanted) continue;
    text += format("  0x{:04X} : 0x{:02X} ({})\n", address, wanted, describe_address_mapping(machine, address));
    ++found;
  }
  text += format("Total found: {} occurrences.\n", found);
  return text;
}

ConsoleOutput run_jump(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  machine.cpu.main.pc = address.value();
  // A halted CPU would stay in HALT and, at the next interrupt, return past
  // the new address: the jump ends the halt.
  machine.cpu.halted = false;
  return std::string();
}

void step_to_next_video_line(Machine& machine) {
  const uint32_t start_line = machine.video_line;
  // Bounded by one scan line's time: once that much has run, a line step has
  // happened even when the CRTC's frame is one line long and the number came
  // back to where it was.
  uint32_t elapsed = 0;
  while (elapsed < NEXT_LINE_STEP_LIMIT_TSTATES) {
    const uint32_t tstates = step_machine(machine);
    // A step that ran no T-states adds nothing to `elapsed`, so it ends the loop instead of
    // spinning.
    if (tstates == 0 || machine.video_line != start_line) break;
    elapsed += tstates;
  }
}

std::string run_next(Machine& machine) {
  // The disassembly is taken before the step, so it shows the instruction about to run, while the
  // registers are printed after it ran.
  std::string text = disassembly_text(machine, machine.cpu.main.pc) + "\n";
  step_machine(machine);
  return text + format_registers(machine);
}

std::string run_next_line(Machine& machine) {
  step_to_next_video_line(machine);
  return format("Stepped to next video line (Line {}).\n", machine.video_line) + format_registers(machine);
}

std::string run_list_breakpoints(const Machine& machine) {
  return address_list(machine.breakpoints, "No breakpoints !\n");
}

ConsoleOutput run_set_breakpoint(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  // Inserting into a set, so setting the same address twice keeps one entry; the message is
  // printed either way.
  machine.breakpoints.insert(address.value());
  return format("New breakpoint at 0x{:04X}\n", address.value());
}

ConsoleOutput run_free_breakpoint(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  // Removing an address that has no breakpoint prints nothing rather than an error.
  if (machine.breakpoints.erase(address.value()) == 0) return std::string();
  return format("Breakpoint at 0x{:04X} removed\n", address.value());
}

std::string run_list_watchpoints(const Machine& machine) {
  return address_list(machine.watchpoints, "No watchpoints !\n");
}

ConsoleOutput run_set_watchpoint(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  machine.watchpoints.insert(address.value());
  return format("New watchpoint at 0x{:04X}\n", address.value());
}

ConsoleOutput run_free_watchpoint(Machine& machine, const ConsoleCommand& command) {
  const auto address = parse_word_argument(command.first_arg);
  if (!address.ok()) return address.error();
  // As with breakpoints, an address with no watchpoint gives empty output.
  if (machine.watchpoints.erase(address.value()) == 0) return std::string();
  return format("Watchpoint at 0x{:04X} removed\n", address.value());
}

ConsoleOutput run_disassemble(Machine& machine, const ConsoleCommand& command) {
  const auto start = parse_word_argument(command.first_arg);
  if (!start.ok()) return start.error();
  const MachineReader reader{machine};
  constexpr int LINES = 21;  // the instruction asked for and the 20 after it
  std::string text;
  uint16_t address = start.value();
  // Each line moves on by the decoded instruction's length; the uint16_t cast wraps a listing
  // started near 0xFFFF round to 0x0000.
  for (int line = 0; line < LINES; ++line) {
    const DisasmLine instruction = disassemble(reader, address);
    text += format("{:04X}    {}\n", address, instruction.text);
    address = static_cast<uint16_t>(address + instruction.length);
  }
  return text;
}

ConsoleOutput run_raw_memory(Machine& machine, const ConsoleCommand& command) {
  const auto start = parse_word_argument(command.first_arg);
  if (!start.ok()) return start.error();
  // The default range is 256 bytes from the start, capped at 0xFFFF; a given end replaces it and
  // may even be below the start, in which case one line is still printed.
  uint32_t end = std::min<uint32_t>(uint32_t{start.value()} + 0xFF, 0xFFFF);
  if (!command.second_arg.empty()) {
    const auto given_end = parse_word_argument(command.second_arg);
    if (!given_end.ok()) return given_end.error();
    end = given_end.value();
  }
  constexpr uint32_t LINE_BYTES = 16;
  std::string text;
  uint32_t a = start.value();
  while (true) {
    // Each line reads 16 raw bytes from `a`; their hex forms are joined with single spaces and
    // followed by their printable characters.
    const std::vector<uint8_t> bytes = read_raw_range(machine, static_cast<uint16_t>(a), LINE_BYTES);
    std::string hex;
    for (const std::string& byte_text : format_hex_bytes(bytes)) {
      if (!hex.empty()) hex += ' ';
      hex += byte_text;
    }
    text += format("{:04X}  {}  {}\n", a, hex, printable_ascii(bytes));
    if (a > 0xFFEF || a + LINE_BYTES > end) break;
    a += LINE_BYTES;
  }
  return text;
}

}  // namespace corvina
