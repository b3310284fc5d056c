// The register dump and the address-mapping description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/memory.h"
#include "core/machine/bus.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

TEST(RegisterDump, ShowsEveryRegisterInItsColumns) {
  // The one-NOP program only supplies a built machine. PC, SP and the other registers are
  // overwritten below.
  Machine machine = test::program_machine({0x00});
  Z80Cpu& cpu = machine.cpu;
  cpu.main.pc = 0x4000;
  cpu.main.sp = 0xBFFE;
  // The stack word is little-endian: CD at BFFE and AB at BFFF read back as (SP) 0xABCD.
  test::poke(machine, 0xBFFE, {0xCD, 0xAB});
  cpu.main.a = 0x12;
  // S, bit 5, H, P/V and C set: F = 1011 0101.
  cpu.main.flags = Flags{.sign = 1, .zero = 0, .bit5 = 1, .half_carry = 1, .bit3 = 0,
                         .parity_overflow = 1, .subtract = 0, .carry = 1};
  set_bc(cpu.main, 0x0123);
  set_de(cpu.main, 0x4567);
  set_hl(cpu.main, 0x89AB);
  cpu.alternate.a = 0xFE;
  // Z and N set: F' = 0100 0010.
  cpu.alternate.flags = Flags{.zero = 1, .subtract = 1};
  set_bc(cpu.alternate, 0x1111);
  set_de(cpu.alternate, 0x2222);
  set_hl(cpu.alternate, 0x3333);
  // The dump splits IX and IY into their high and low bytes: 0xDD01 shows as IXH 0xDD and IXL
  // 0x01.
  set_ix(cpu.main, 0xDD01);
  set_iy(cpu.main, 0xFD02);
  cpu.iff1 = true;
  cpu.iff2 = false;
  cpu.interrupt_mode = 1;
  cpu.int_pending = 1;
  cpu.nmi_pending = false;

  EXPECT_EQ(format_registers(machine),
            "=== REGISTERS & STATUS ===\n"
            "PC :0x4000   SP : 0xBFFE\n"
            "S : 1  Z : 0  H : 1  P : 1  N : 0  C : 1\n"
            "BC : 0x0123  DE : 0x4567  HL : 0x89AB  AF : 0x12B5\n"
            "BC': 0x1111  DE': 0x2222  HL': 0x3333  AF': 0xFE42\n"
            "IXH : 0xDD  IXL : 0x01  IYH : 0xFD  IYL : 0x02\n"
            "(SP) : 0xABCD  IFF1 : true   IFF2 : false  IM : 1  Pending INT : true   Pending NMI : false\n");
}

// The stack word is read through the current mapping, as the CPU would read it, not from the RAM
// underneath: the ROM bytes 34 12 give 0x1234, not RAM's 0x2211.
TEST(RegisterDump, StackWordIsWhatTheCpuReadsThroughTheRoms) {
  Machine machine = test::program_machine({0x00});
  // RAM under the lower ROM holds one word, the ROM another: the dump shows
  // the word a POP would take.
  test::poke(machine, 0x0000, {0x11, 0x22});
  machine.memory.lower_rom[0] = 0x34;
  machine.memory.lower_rom[1] = 0x12;
  memory_set_rom_enables(machine.memory, true, false);
  machine.cpu.main.sp = 0x0000;
  // These values flip each flag column that the first test left the other way. Booleans are
  // padded, so "true " takes the width of "false".
  machine.cpu.nmi_pending = true;
  machine.cpu.iff2 = true;
  machine.cpu.interrupt_mode = 2;
  const std::string dump = format_registers(machine);
  EXPECT_NE(dump.find("(SP) : 0x1234  IFF1 : false  IFF2 : true   IM : 2  Pending INT : false  "
                      "Pending NMI : true \n"),
            std::string::npos)
      << dump;
}

TEST(RegisterDump, LogRegistersLogsOneEntry) {
  Machine machine = test::program_machine({0x00});
  // The log is drained first, so only what log_registers adds is counted.
  take_log_messages();
  log_registers(machine);
  const std::vector<std::string> lines = take_log_messages();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0], format_registers(machine));
}

// Each row builds a fresh machine, marks its ROM slots present, picks the RAM configuration
// through port 7FFF, selects the upper ROM and sets both ROM enables, then asks what one address
// reads.
TEST(AddressMapping, DescribesWhatTheCpuReads) {
  struct Row {
    const char* name;
    bool lower_rom;
    bool upper_rom;
    uint8_t ram_config;
    uint8_t upper_select;
    std::vector<uint8_t> present_slots;
    uint16_t address;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"lower ROM", true, true, 0, 0, {0}, 0x0000, "ROM Low"},
      {"lower ROM end", true, true, 0, 0, {0}, 0x3FFF, "ROM Low"},
      {"RAM under a disabled lower ROM", false, true, 0, 0, {0}, 0x0010, "RAM bank 0"},
      {"configuration 2, block 0", false, false, 2, 0, {}, 0x0000, "RAM bank 4"},
      {"configuration 4, block 1", true, true, 4, 0, {0}, 0x4000, "RAM bank 4"},
      {"configuration 3, block 1", true, true, 3, 0, {0}, 0x7FFF, "RAM bank 3"},
      {"block 2", true, true, 7, 0, {0}, 0x8000, "RAM bank 2"},
      {"selected upper ROM present", true, true, 0, 7, {0, 7}, 0xC000, "ROM High 7"},
      {"selected slot empty, BASIC there", true, true, 0, 5, {0}, 0xC000, "ROM High 0 (slot 5 absent)"},
      {"no ROM at all: open bus", true, true, 0, 5, {}, 0xFFFF, "Open bus (slot 5 absent)"},
      {"upper ROM disabled, configuration 1", true, false, 1, 0, {0}, 0xC000, "RAM bank 7"},
      {"upper ROM disabled, configuration 0", true, false, 0, 0, {0}, 0xFFFF, "RAM bank 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine machine = build_machine_from_config(Config{});
    for (uint8_t slot : row.present_slots) machine.memory.rom_slot_present[slot] = 1;
    // 0xC0 | n is a RAM-configuration write whose low bits pick configuration n. For example,
    // configuration 1 puts bank 7 at C000, and configuration 2 puts bank 4 at 0000.
    memory_select_ram(machine.memory, 0x7FFF, static_cast<uint8_t>(0xC0 | row.ram_config));
    memory_select_upper_rom(machine.memory, row.upper_select);
    memory_set_rom_enables(machine.memory, row.lower_rom, row.upper_rom);
    EXPECT_EQ(describe_address_mapping(machine, row.address), row.text);
  }
}

// The mapped expansion page is bank 1 × 4 + page 2 = 6. It is described after the 8 base banks
// 0-7, so 8 + 6 gives "RAM bank 14" at 4000. Block 2 keeps configuration 2's base bank 6.
TEST(AddressMapping, ExpansionPagesCountAfterTheBaseRam) {
  Config config;
  config.memory.extra_ram_banks = 2;
  Machine machine = build_machine_from_config(config);
  // Port 7Exx, value bits 5-3 = bank 1, bits 1-0 = its page 2: expansion page 6.
  memory_select_ram(machine.memory, 0x7EFF, 0xC0 | (1 << 3) | 2);
  ASSERT_EQ(machine.memory.extra_bank_mapped, 1);
  EXPECT_EQ(describe_address_mapping(machine, 0x4000), "RAM bank 14");
  EXPECT_EQ(describe_address_mapping(machine, 0x8000), "RAM bank 6");  // configuration 2's block 2
}

}  // namespace
}  // namespace corvina
