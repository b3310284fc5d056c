#include "core/chips/memory.h"

#include "base/applog.h"
#include "base/check.h"
#include "base/text_format.h"

namespace corvina {
namespace {

// What an enabled upper ROM shows when neither the selected slot nor slot 0
// holds a ROM: the data bus floats high.
constexpr std::array<uint8_t, MEMORY_PAGE_BYTES> OPEN_BUS_PAGE = [] {
  std::array<uint8_t, MEMORY_PAGE_BYTES> page{};
  page.fill(0xFF);
  return page;
}();

size_t page_offset(const Memory& memory, unsigned block) {
  if (block == 1 && memory.extra_bank_mapped) {
    return BASE_RAM_BYTES + memory.extra_page * MEMORY_PAGE_BYTES;
  }
  return size_t{RAM_CONFIG_PAGES[memory.ram_config & 7][block]} * MEMORY_PAGE_BYTES;
}

}  // namespace

Memory::Memory(const Memory& other)
    : extra_bank_mapped(other.extra_bank_mapped),
      extra_page(other.extra_page),
      rom_slot_present(other.rom_slot_present),
      ram(other.ram),
      lower_rom(other.lower_rom),
      upper_roms(other.upper_roms),
      extra_ram_banks(other.extra_ram_banks),
      lower_rom_enabled(other.lower_rom_enabled),
      upper_rom_enabled(other.upper_rom_enabled),
      upper_rom_select(other.upper_rom_select),
      ram_config(other.ram_config) {
  if (!ram.empty()) memory_update_pages(*this);
}

Memory& Memory::operator=(const Memory& other) {
  if (this != &other) {
    Memory copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Memory new_memory(uint32_t extra_ram_banks) {
  if (extra_ram_banks > MAX_EXTRA_RAM_BANKS) {
    log_message(format("Config: memory.extra_ram_banks={} exceeds the addressable maximum ({}), capped.",
                       extra_ram_banks, MAX_EXTRA_RAM_BANKS));
    extra_ram_banks = MAX_EXTRA_RAM_BANKS;
  }
  Memory memory;
  memory.extra_ram_banks = extra_ram_banks;
  // resize, not assign: the allocator's pages are already zero.
  memory.ram.resize(BASE_RAM_BYTES + size_t{EXTRA_BANK_BYTES} * extra_ram_banks);
  memory.lower_rom.assign(MEMORY_PAGE_BYTES, 0);
  memory.upper_roms.resize(size_t{UPPER_ROM_SLOTS} * MEMORY_PAGE_BYTES);
  memory_update_pages(memory);
  return memory;
}

void memory_update_pages(Memory& memory) {
  CHECK(memory.ram.size() == BASE_RAM_BYTES + size_t{EXTRA_BANK_BYTES} * memory.extra_ram_banks);
  CHECK(memory.lower_rom.size() == MEMORY_PAGE_BYTES);
  CHECK(memory.upper_roms.size() == size_t{UPPER_ROM_SLOTS} * MEMORY_PAGE_BYTES);
  // The mapping may never reach outside the allocation: an expansion page is
  // only mapped for a bank that exists (memory_select_ram).
  CHECK(!memory.extra_bank_mapped || memory.extra_page < uint64_t{memory.extra_ram_banks} * 4);

  for (unsigned block = 0; block < 4; ++block) {
    uint8_t* page = memory.ram.data() + page_offset(memory, block);
    memory.write_pages[block] = page;
    memory.read_pages[block] = page;
  }
  if (memory.lower_rom_enabled) {
    memory.read_pages[0] = memory.lower_rom.data();
  }
  if (memory.upper_rom_enabled) {
    const uint8_t* shown = OPEN_BUS_PAGE.data();
    if (memory.rom_slot_present[memory.upper_rom_select]) {
      shown = memory.upper_roms.data() + size_t{memory.upper_rom_select} * MEMORY_PAGE_BYTES;
    } else if (memory.rom_slot_present[0]) {
      // The firmware relies on this: selecting an empty slot gives BASIC.
      shown = memory.upper_roms.data();
    }
    memory.read_pages[3] = shown;
  }
}

size_t ram_offset(const Memory& memory, uint16_t address) {
  return page_offset(memory, address >> 14) + (address & 0x3FFF);
}

uint8_t read_ram_byte(const Memory& memory, uint16_t address) {
  return memory.ram[ram_offset(memory, address)];
}

std::vector<uint8_t> read_raw_range(const Memory& memory, uint16_t start, size_t count) {
  std::vector<uint8_t> bytes;
  bytes.reserve(count);
  uint16_t address = start;
  for (size_t i = 0; i < count; ++i) {
    bytes.push_back(read_ram_byte(memory, address));
    address = static_cast<uint16_t>(address + 1);
  }
  return bytes;
}

void memory_select_ram(Memory& memory, uint16_t port, uint8_t value) {
  memory.ram_config = value & 7;
  memory.extra_bank_mapped = 0;
  if (port >= 0x7800 && port <= 0x7EFF) {
    // Port 7Exx reaches banks 0-7, 7Dxx banks 8-15, ... 78xx banks 48-55;
    // value bits 5-3 pick the bank within the group, bits 1-0 its page.
    const uint32_t bank = (0x7Eu - (port >> 8)) * 8 + ((value >> 3) & 7);
    // The bound is what was allocated, not the configuration's wish: the
    // "ram" command changes the configuration copy before the next power
    // cycle reallocates.
    if (bank < memory.extra_ram_banks) {
      memory.extra_bank_mapped = 1;
      memory.extra_page = uint64_t{bank} * 4 + (value & 3);
    }
  }
  memory_update_pages(memory);
}

void memory_set_rom_enables(Memory& memory, bool lower_enabled, bool upper_enabled) {
  memory.lower_rom_enabled = lower_enabled ? 1 : 0;
  memory.upper_rom_enabled = upper_enabled ? 1 : 0;
  memory_update_pages(memory);
}

void memory_select_upper_rom(Memory& memory, uint8_t slot) {
  memory.upper_rom_select = slot;
  memory_update_pages(memory);
}

}  // namespace corvina
