/*
 * Tests the CPC memory model. Each test builds a fresh Memory with new_memory and sets up its
 * contents, either by poking the ram, lower_rom and upper_roms vectors directly or through
 * write_byte. It then changes the mapping with memory_select_ram, memory_set_rom_enables or
 * memory_select_upper_rom. Results are checked three ways: read_byte shows what the CPU sees with
 * ROM overlays, read_ram_byte shows the RAM underneath, and the expected vector offsets are
 * computed here. Base RAM is eight 0x4000-byte pages, and expansion banks follow at 0x20000 as
 * four pages each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/chips/memory.h"
#include "machine_test_support.h"

namespace corvina {
namespace {

// Each entry is the block index times 0x4000, the first address of each 16 KB block of the CPU
// address space.
constexpr uint16_t BLOCK_START[4] = {0x0000, 0x4000, 0x8000, 0xC000};

// Memory with both ROMs switched off, so that reads show RAM everywhere.
Memory ram_only_memory(uint32_t banks = 0) {
  Memory memory = new_memory(banks);
  // Fresh memory has both ROMs enabled, so without this, reads of blocks 0 and 3 would return ROM
  // bytes instead of RAM.
  memory_set_rom_enables(memory, false, false);
  return memory;
}

// The published CPC 6128 mapping, written out here independently of the
// table in the memory code: RAM page of each block, by configuration.
struct ConfigurationCase {
  uint8_t config;
  // pages[block] is a base RAM page from 0 to 7, whose bytes start at ram[page * 0x4000].
  uint8_t pages[4];
};
constexpr ConfigurationCase CPC6128_CONFIGURATIONS[] = {
    {0, {0, 1, 2, 3}}, {1, {0, 1, 2, 7}}, {2, {4, 5, 6, 7}}, {3, {0, 3, 2, 7}},
    {4, {0, 4, 2, 3}}, {5, {0, 5, 2, 3}}, {6, {0, 6, 2, 3}}, {7, {0, 7, 2, 3}},
};

TEST(MemoryBanking, WritesReachThePublishedPageOfEveryConfiguration) {
  for (const ConfigurationCase& c : CPC6128_CONFIGURATIONS) {
    Memory memory = ram_only_memory();
    // Port 0x7FFF never maps an expansion bank, so only the low three value bits (the
    // configuration) matter here.
    memory_select_ram(memory, 0x7FFF, static_cast<uint8_t>(0xC0 | c.config));
    ASSERT_EQ(memory.ram_config, c.config);
    for (unsigned block = 0; block < 4; ++block) {
      SCOPED_TRACE(format("configuration {} block {}", c.config, block));
      const uint16_t address = static_cast<uint16_t>(BLOCK_START[block] + 0x1234);
      // The marker differs per block, so a write landing in another block's page shows up. For
      // example, configuration 3, block 2 gives 0x80+12+2 = 0x8E.
      const uint8_t marker = static_cast<uint8_t>(0x80 + c.config * 4 + block);
      write_byte(memory, address, marker);
      // For example, configuration 1, block 3 is page 7, so the byte must be at ram[0x1C000 +
      // 0x1234].
      EXPECT_EQ(memory.ram[c.pages[block] * 0x4000 + 0x1234], marker);
      EXPECT_EQ(read_byte(memory, address), marker);
      EXPECT_EQ(read_ram_byte(memory, address), marker);
    }
  }
}

TEST(MemoryBanking, ReadsShowThePublishedPageOfEveryConfiguration) {
  for (const ConfigurationCase& c : CPC6128_CONFIGURATIONS) {
    Memory memory = ram_only_memory();
    // Each page is tagged 0xA0+page before switching, so the value read names the page. For
    // example, configuration 2, block 0 reads 0xA4.
    for (uint8_t page = 0; page < 8; ++page) memory.ram[page * 0x4000 + 0x2345] = static_cast<uint8_t>(0xA0 + page);
    memory_select_ram(memory, 0x7FFF, static_cast<uint8_t>(0xC0 | c.config));
    for (unsigned block = 0; block < 4; ++block) {
      SCOPED_TRACE(format("configuration {} block {}", c.config, block));
      EXPECT_EQ(read_byte(memory, static_cast<uint16_t>(BLOCK_START[block] + 0x2345)), 0xA0 + c.pages[block]);
    }
  }
}

TEST(MemoryBanking, OnlyTheLowThreeValueBitsSelectTheConfiguration) {
  Memory memory = ram_only_memory();
  // On the standard port the set bits 5-3 map no bank, so extra_bank_mapped stays 0.
  memory_select_ram(memory, 0x7FFF, 0xFA);  // bits 5-3 set: configuration 2
  EXPECT_EQ(memory.ram_config, 2);
  EXPECT_EQ(memory.extra_bank_mapped, 0);
}

// What block 0 and block 3 show for each ROM state: the ROM, or the RAM page
// the configuration puts there.
TEST(MemoryRoms, OverlayReadsByEnableAndConfiguration) {
  struct Case {
    const char* name;
    bool lower_enabled;
    bool upper_enabled;
    uint8_t config;
    int low_page;   // -1: the lower ROM
    int high_page;  // -1: upper ROM slot 0
  };
  // A disabled ROM reveals the configuration's page for that block, not a fixed page. Block 3
  // shows page 7 in configurations 1-3 but page 3 in configuration 4, and block 0 shows page 4
  // only in configuration 2.
  const Case cases[] = {
      {"both ROMs on, configuration 0", true, true, 0, -1, -1},
      {"both ROMs on, configuration 2", true, true, 2, -1, -1},
      {"both off, configuration 0", false, false, 0, 0, 3},
      {"configuration 2, lower off: page 4", false, true, 2, 4, -1},
      {"configuration 2, upper off: page 7", true, false, 2, -1, 7},
      {"configuration 1, upper off: page 7", true, false, 1, -1, 7},
      {"configuration 3, upper off: page 7", true, false, 3, -1, 7},
      {"configuration 4, upper off: page 3", true, false, 4, -1, 3},
      {"configuration 7, both off", false, false, 7, 0, 3},
  };
  const std::vector<uint8_t> lower = test::pattern_bytes(0x4000, 11);
  const std::vector<uint8_t> basic = test::pattern_bytes(0x4000, 22);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory = new_memory(0);
    std::copy(lower.begin(), lower.end(), memory.lower_rom.begin());
    std::copy(basic.begin(), basic.end(), memory.upper_roms.begin());
    // Slot 0 must be marked present; otherwise block 3 with the upper ROM enabled floats at 0xFF
    // instead of showing the pattern.
    memory.rom_slot_present[0] = 1;
    for (uint8_t page = 0; page < 8; ++page) {
      // The tag 0xE0+page at offset 0x100 of each page lets the expected value name the page.
      memory.ram[page * 0x4000 + 0x0100] = static_cast<uint8_t>(0xE0 + page);
    }
    memory_select_ram(memory, 0x7FFF, static_cast<uint8_t>(0xC0 | c.config));
    memory_set_rom_enables(memory, c.lower_enabled, c.upper_enabled);
    EXPECT_EQ(read_byte(memory, 0x0100), c.low_page < 0 ? lower[0x100] : 0xE0 + c.low_page);
    EXPECT_EQ(read_byte(memory, 0xC100), c.high_page < 0 ? basic[0x100] : 0xE0 + c.high_page);
  }
}

TEST(MemoryRoms, WritesUnderARomReachTheRamBelow) {
  Memory memory = new_memory(0);
  memory.lower_rom[0x0010] = 0x3E;
  memory.upper_roms[0x0010] = 0x5A;
  memory.rom_slot_present[0] = 1;
  // Recomputes the mapping from the fields poked directly above; marking slot 0 present is what
  // lets block 3 read 0x5A instead of 0xFF.
  memory_update_pages(memory);

  write_byte(memory, 0x0010, 0x77);
  write_byte(memory, 0xC010, 0x88);
  EXPECT_EQ(read_byte(memory, 0x0010), 0x3E);  // still the ROM
  EXPECT_EQ(read_byte(memory, 0xC010), 0x5A);
  EXPECT_EQ(read_ram_byte(memory, 0x0010), 0x77);
  EXPECT_EQ(read_ram_byte(memory, 0xC010), 0x88);
  EXPECT_EQ(memory.ram[0x0010], 0x77);
  // In configuration 0, block 3 is RAM page 3.
  EXPECT_EQ(memory.ram[3 * 0x4000 + 0x0010], 0x88);
  EXPECT_EQ(memory.lower_rom[0x0010], 0x3E);  // the ROMs themselves never change
  EXPECT_EQ(memory.upper_roms[0x0010], 0x5A);

  memory_set_rom_enables(memory, false, false);
  EXPECT_EQ(read_byte(memory, 0x0010), 0x77);
  EXPECT_EQ(read_byte(memory, 0xC010), 0x88);
}

TEST(MemoryRoms, UpperRomSelectFallsBackToSlotZeroThenFloatsHigh) {
  struct Case {
    const char* name;
    bool slot0;
    bool slot7;
    uint8_t select;
    int expected_slot;  // -1: 0xFF
  };
  // An absent selection falls back to slot 0 if slot 0 is present. If slot 0 is also absent, or
  // slot 0 itself is selected while absent, block 3 reads 0xFF.
  const Case cases[] = {
      {"slot 7 selected and present", true, true, 7, 7},
      {"slot 0 selected", true, true, 0, 0},
      {"slot 9 absent: BASIC", true, true, 9, 0},
      {"slot 255 absent: BASIC", true, false, 255, 0},
      {"slot 9 absent, slot 0 absent", false, true, 9, -1},
      {"slot 7 present, slot 0 absent", false, true, 7, 7},
      {"slot 0 selected but absent", false, true, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory = new_memory(0);
    memory.upper_roms[0 * 0x4000 + 0x0123] = 0x10;
    memory.upper_roms[7 * 0x4000 + 0x0123] = 0x17;
    memory.rom_slot_present[0] = c.slot0 ? 1 : 0;
    memory.rom_slot_present[7] = c.slot7 ? 1 : 0;
    memory.ram[3 * 0x4000 + 0x0123] = 0x33;
    memory_select_upper_rom(memory, c.select);
    const uint8_t expected = c.expected_slot < 0 ? 0xFF : static_cast<uint8_t>(0x10 + c.expected_slot);
    EXPECT_EQ(read_byte(memory, 0xC123), expected);
    if (c.expected_slot < 0) {
      // Samples C000, CFFF, DFFE, EFFD and FFFC. The uint32_t counter ends the loop past 0xFFFF
      // instead of wrapping around forever.
      for (uint32_t address = 0xC000; address <= 0xFFFF; address += 0x0FFF) {
        EXPECT_EQ(read_byte(memory, static_cast<uint16_t>(address)), 0xFF);
      }
    }
    // The RAM under the upper ROM is unaffected by which slot is selected.
    EXPECT_EQ(read_ram_byte(memory, 0xC123), 0x33);
  }
}

TEST(MemoryAccess, WordsWrapAtSixteenBits) {
  Memory memory = ram_only_memory();
  write_byte(memory, 0xFFFF, 0x34);
  write_byte(memory, 0x0000, 0x12);
  // Little-endian: the low byte comes from 0xFFFF and the high byte wraps around to 0x0000.
  EXPECT_EQ(read_word(memory, 0xFFFF), 0x1234);

  write_word(memory, 0xFFFF, 0xBEEF);
  EXPECT_EQ(read_byte(memory, 0xFFFF), 0xEF);
  EXPECT_EQ(read_byte(memory, 0x0000), 0xBE);
  EXPECT_EQ(read_word(memory, 0x8000), 0x0000);
  write_word(memory, 0x8000, 0xCAFE);
  // In configuration 0, address 0x8000 is page 2, and the low byte 0xFE is stored first.
  EXPECT_EQ(memory.ram[2 * 0x4000], 0xFE);
  EXPECT_EQ(memory.ram[2 * 0x4000 + 1], 0xCA);
}

TEST(MemoryAccess, RawRangeIgnoresRomsAndWraps) {
  Memory memory = new_memory(0);
  // Both ROMs are enabled and hold bytes different from the RAM, so any ROM byte appearing in the
  // result would show the overlay leaking into the raw read.
  memory.lower_rom.assign(0x4000, 0xAA);
  memory.rom_slot_present[0] = 1;
  memory.upper_roms[0x3FFE] = 0xBB;
  memory_update_pages(memory);
  memory.ram[3 * 0x4000 + 0x3FFE] = 1;
  memory.ram[3 * 0x4000 + 0x3FFF] = 2;
  memory.ram[0] = 3;
  memory.ram[1] = 4;
  // The range 0xFFFE to 0x0001 wraps from the end of page 3 to the start of page 0.
  EXPECT_EQ(read_raw_range(memory, 0xFFFE, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_TRUE(read_raw_range(memory, 0x1000, 0).empty());
  // A length above 64 KB is still returned in full; the 0x10001st byte comes from 0x0000 again.
  EXPECT_EQ(read_raw_range(memory, 0x0000, 0x10001).size(), 0x10001u);
}

TEST(MemoryAllocation, ExtraBanksUpToTheCap) {
  struct Case {
    uint32_t requested;
    uint32_t allocated;
    bool logs;
  };
  // Requests above 56 are capped and logged once with the requested number. Even the largest
  // uint32_t yields exactly 56 banks.
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {8, 8, false}, {56, 56, false}, {57, 56, true}, {60, 56, true},
                        {0xFFFFFFFF, 56, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    // Drains earlier log lines so that only messages from this new_memory are compared.
    take_log_messages();
    const Memory memory = new_memory(c.requested);
    EXPECT_EQ(memory.extra_ram_banks, c.allocated);
    // 128 KB base plus 64 KB per bank. For example, 56 banks give 0x20000 + 0x380000 = 0x3A0000
    // bytes.
    EXPECT_EQ(memory.ram.size(), 0x20000u + 0x10000u * c.allocated);
    const std::vector<std::string> lines = take_log_messages();
    if (c.logs) {
      EXPECT_EQ(lines, std::vector<std::string>{format(
                           "Config: memory.extra_ram_banks={} exceeds the addressable maximum (56), capped.",
                           c.requested)});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(MemoryAllocation, FreshMemoryIsZeroWithBothRomsEnabled) {
  const Memory memory = new_memory(2);
  EXPECT_EQ(memory.lower_rom.size(), 0x4000u);
  // 256 upper ROM slots of 0x4000 bytes each.
  EXPECT_EQ(memory.upper_roms.size(), 256u * 0x4000u);
  EXPECT_EQ(memory.lower_rom_enabled, 1);
  EXPECT_EQ(memory.upper_rom_enabled, 1);
  EXPECT_EQ(memory.upper_rom_select, 0);
  EXPECT_EQ(memory.ram_config, 0);
  EXPECT_EQ(memory.extra_bank_mapped, 0);
  for (uint8_t present : memory.rom_slot_present) EXPECT_EQ(present, 0);
  EXPECT_EQ(std::count(memory.ram.begin(), memory.ram.end(), 0), static_cast<long>(memory.ram.size()));
  // No ROM loaded: the lower ROM reads as its zeros, the upper ROM floats high.
  EXPECT_EQ(read_byte(memory, 0x0000), 0x00);
  EXPECT_EQ(read_byte(memory, 0xC000), 0xFF);
}

// The RAM-configuration write as the port decoder makes it: ports 7800-7EFF
// also pick an expansion bank for 4000-7FFF.
TEST(MemoryExpansion, PortsSelectBanksThatWereAllocated) {
  struct Case {
    const char* name;
    uint32_t banks;
    uint16_t port;
    uint8_t value;
    uint8_t mapped;
    uint64_t page;
    uint8_t config;
  };
  // The expected values follow bank = (0x7E - port high byte) * 8 + value bits 5-3, and page =
  // bank * 4 + value bits 1-0. A bank is mapped only if it is below the allocated count. For
  // example, 78FF with 0xFF gives bank 6*8+7 = 55 and page 223.
  const Case cases[] = {
      {"standard port 7Fxx never maps a bank", 8, 0x7F00, 0xC4, 0, 0, 4},
      {"7EFF 0xCC with two banks: bank 1, page 4", 2, 0x7EFF, 0xCC, 1, 4, 4},
      {"7E00 0xC0: bank 0 page 0", 1, 0x7E00, 0xC0, 1, 0, 0},
      {"7EFF 0xC3 with one bank: bank 0 page 3", 1, 0x7EFF, 0xC3, 1, 3, 3},
      {"7EFF bank 1 with one bank: unmapped", 1, 0x7EFF, 0xC8, 0, 0, 0},
      {"7DFF 0xC4 with 8 banks: bank 8 is not below 8", 8, 0x7DFF, 0xC4, 0, 0, 4},
      {"7DFF 0xC4 with 9 banks: bank 8 page 4x8+0", 9, 0x7DFF, 0xC4, 1, 32, 4},
      {"78FF 0xFF with 56 banks: bank 55 page 3", 56, 0x78FF, 0xFF, 1, 55 * 4 + 3, 7},
      {"7800 0xC5 with 56 banks: bank 48 page 1", 56, 0x7800, 0xC5, 1, 48 * 4 + 1, 5},
      {"78FF 0xFF with 55 banks: unmapped", 55, 0x78FF, 0xFF, 0, 0, 7},
      {"77FF is below the expansion ports", 56, 0x77FF, 0xC7, 0, 0, 7},
      {"no banks at all", 0, 0x7EFF, 0xC4, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory = ram_only_memory(c.banks);
    memory_select_ram(memory, c.port, c.value);
    EXPECT_EQ(memory.ram_config, c.config);
    EXPECT_EQ(memory.extra_bank_mapped, c.mapped);
    if (c.mapped) {
      EXPECT_EQ(memory.extra_page, c.page);
      // Expansion pages start right after the 128 KB base, and 0x4ABC is offset 0x0ABC within
      // block 1.
      const size_t offset = 0x20000 + c.page * 0x4000 + 0x0ABC;
      write_byte(memory, 0x4ABC, 0x5D);
      EXPECT_EQ(memory.ram[offset], 0x5D);
      EXPECT_EQ(read_byte(memory, 0x4ABC), 0x5D);
      EXPECT_EQ(read_ram_byte(memory, 0x4ABC), 0x5D);
    } else {
      write_byte(memory, 0x4ABC, 0x5D);
      // When no bank is mapped, block 1 is the configuration's own base page from the memory
      // code's table.
      EXPECT_EQ(memory.ram[RAM_CONFIG_PAGES[c.config][1] * 0x4000 + 0x0ABC], 0x5D);
    }
  }
}

TEST(MemoryExpansion, LastPageOfTheAllocationIsReachable) {
  for (uint32_t banks : {1u, 56u}) {
    SCOPED_TRACE(banks);
    Memory memory = ram_only_memory(banks);
    const uint32_t bank = banks - 1;
    // For bank 55: 55/8 = 6 gives port 0x78FF, and the value is 0xC3|0x38 = 0xFB. Page 223 is the
    // last one, so 0x7FFF lands at offset 0x3A0000-1.
    const uint16_t port = static_cast<uint16_t>((0x7E - bank / 8) << 8 | 0xFF);
    memory_select_ram(memory, port, static_cast<uint8_t>(0xC3 | (bank % 8) << 3));
    ASSERT_EQ(memory.extra_bank_mapped, 1);
    EXPECT_EQ(ram_offset(memory, 0x7FFF), memory.ram.size() - 1);
    write_byte(memory, 0x7FFF, 0x42);
    EXPECT_EQ(memory.ram.back(), 0x42);
  }
}

TEST(MemoryExpansion, WindowCoversOnly4000To7FFF) {
  Memory memory = ram_only_memory(1);
  memory_select_ram(memory, 0x7EFF, 0xC2);  // bank 0 page 2, configuration 2
  for (unsigned block : {0u, 2u, 3u}) {
    SCOPED_TRACE(block);
    write_byte(memory, BLOCK_START[block], 0x99);
    // Blocks 0, 2 and 3 follow configuration 2 (pages 4, 6 and 7) regardless of the mapped bank.
    EXPECT_EQ(memory.ram[RAM_CONFIG_PAGES[2][block] * 0x4000], 0x99);
  }
  // A later standard write unmaps the bank: 4000-7FFF is the configuration's
  // page again.
  memory_select_ram(memory, 0x7FFF, 0xC0);
  write_byte(memory, 0x4000, 0x11);
  EXPECT_EQ(memory.ram[1 * 0x4000], 0x11);
  // The bank page is still zero, which shows the 0x11 went only to base page 1.
  EXPECT_EQ(memory.ram[0x20000 + 2 * 0x4000], 0);
}

TEST(MemoryValue, CopiesAndMovesKeepTheirOwnPages) {
  Memory original = ram_only_memory(1);
  memory_select_ram(original, 0x7EFF, 0xC1);
  write_byte(original, 0x4000, 1);

  // The copy must keep the bank mapping but point it at its own RAM, so writes through it leave
  // the original alone.
  Memory copy = original;
  write_byte(copy, 0x4000, 2);
  EXPECT_EQ(read_byte(original, 0x4000), 1);
  EXPECT_EQ(read_byte(copy, 0x4000), 2);

  Memory moved = std::move(copy);
  EXPECT_EQ(read_byte(moved, 0x4000), 2);
  write_byte(moved, 0x4000, 3);
  // The moved value still maps bank 0 page 1, which sits at 0x20000 + 0x4000.
  EXPECT_EQ(moved.ram[0x20000 + 0x4000], 3);

  // Copy assignment must also give original its own RAM, so the later write leaves moved at 3.
  original = moved;
  EXPECT_EQ(read_byte(original, 0x4000), 3);
  write_byte(original, 0x4000, 4);
  EXPECT_EQ(read_byte(moved, 0x4000), 3);
}

}  // namespace
}  // namespace corvina
