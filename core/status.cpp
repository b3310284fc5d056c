#include "core/status.h"

#include "core/bus.h"
#include "core/machine.h"
#include "z80/disasm.h"

namespace corvina {

namespace {

// The CPU's view of memory, read-only: all the disassembler needs.
struct MachineReader {
  const Machine& machine;
  uint8_t read_byte(uint16_t address) const { return corvina::read_byte(machine, address); }
};

}  // namespace

std::string disassembly_text(const Machine& machine, uint16_t address) {
  const MachineReader reader{machine};
  return disassemble(reader, address).text;
}

// TODO: the register dump is not written yet: a watchpoint stop logs an empty
// line where the registers belong.
std::string format_registers(const Machine& /*machine*/) { return {}; }

}  // namespace corvina
