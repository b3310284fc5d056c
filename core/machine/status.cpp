#include "core/machine/status.h"

#include "base/applog.h"
#include "base/text_format.h"
#include "core/machine/bus.h"
#include "core/machine/machine.h"
#include "z80/disasm.h"

namespace corvina {

namespace {

// The CPU's view of memory, read-only: all the disassembler needs.
struct MachineReader {
  const Machine& machine;
  uint8_t read_byte(uint16_t address) const { return corvina::read_byte(machine, address); }
};

// Truth values read "true" or "false", padded to five columns so that the
// fields after them stay aligned.
std::string_view truth(bool value) { return value ? "true " : "false"; }

}  // namespace

std::string disassembly_text(const Machine& machine, uint16_t address) {
  const MachineReader reader{machine};
  return disassemble(reader, address).text;
}

std::string format_registers(const Machine& machine) {
  const Z80Cpu& cpu = machine.cpu;
  const RegisterSet& main = cpu.main;
  const RegisterSet& alt = cpu.alternate;
  const Flags& flags = main.flags;
  std::string text = "=== REGISTERS & STATUS ===\n";
  text += format("PC :0x{:04X}   SP : 0x{:04X}\n", main.pc, main.sp);
  text += format("S : {}  Z : {}  H : {}  P : {}  N : {}  C : {}\n", flags.sign, flags.zero, flags.half_carry,
                 flags.parity_overflow, flags.subtract, flags.carry);
  text += format("BC : 0x{:04X}  DE : 0x{:04X}  HL : 0x{:04X}  AF : 0x{:04X}\n", get_bc(main), get_de(main),
                 get_hl(main), pack_af(main));
  text += format("BC': 0x{:04X}  DE': 0x{:04X}  HL': 0x{:04X}  AF': 0x{:04X}\n", get_bc(alt), get_de(alt),
                 get_hl(alt), pack_af(alt));
  text += format("IXH : 0x{:02X}  IXL : 0x{:02X}  IYH : 0x{:02X}  IYL : 0x{:02X}\n", main.ixh, main.ixl, main.iyh,
                 main.iyl);
  // read_word: the word the CPU would pop, ROM overlays included.
  text += format("(SP) : 0x{:04X}  IFF1 : {}  IFF2 : {}  IM : {}  Pending INT : {}  Pending NMI : {}\n",
                 read_word(machine, main.sp), truth(cpu.iff1), truth(cpu.iff2), cpu.interrupt_mode,
                 truth(cpu.int_pending != 0), truth(cpu.nmi_pending));
  return text;
}

void log_registers(const Machine& machine) { log_message(format_registers(machine)); }

std::string describe_address_mapping(const Machine& machine, uint16_t address) {
  const Memory& memory = machine.memory;
  const unsigned block = address >> 14;
  if (block == 0 && memory.lower_rom_enabled) return "ROM Low";
  if (block == 3 && memory.upper_rom_enabled) {
    const uint8_t slot = memory.upper_rom_select;
    if (memory.rom_slot_present[slot]) return format("ROM High {}", slot);
    if (memory.rom_slot_present[0]) return format("ROM High {} (slot {} absent)", 0, slot);
    // Neither ROM is there and the CPU reads 0xFF: calling this RAM would
    // contradict the byte shown beside it.
    return format("Open bus (slot {} absent)", slot);
  }
  if (block == 1 && memory.extra_bank_mapped) return format("RAM bank {}", 8 + memory.extra_page);
  return format("RAM bank {}", RAM_CONFIG_PAGES[memory.ram_config & 7][block]);
}

}  // namespace corvina
