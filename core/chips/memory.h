// The CPC 6128's memory as the Z80 sees it.
//
// The gate array maps four 16 KB blocks (0000-3FFF, 4000-7FFF, 8000-BFFF,
// C000-FFFF) onto the 128 KB of RAM through one of eight RAM configurations
// (the 6128's standard table below). The 16 KB lower ROM (operating system)
// can overlay block 0 and one of 256 upper ROM slots can overlay block 3; the
// overlays act on reads only, so a write always lands in the RAM underneath.
// Memory expansions add 64 KB banks that the RAM-configuration write to ports
// 7800-7EFF maps, one 16 KB page at a time, into the 4000-7FFF window.
//
// Modelled: the eight configurations, both ROM enables, the upper-ROM select
// with its fallback to slot 0 (BASIC) when the selected slot is empty, 0xFF
// when slot 0 is empty too, and up to 56 expansion banks.
// Not modelled: what real expansions show for configurations 1-3 with a bank
// selected (its pages at C000-FFFF or in all four blocks); here an expansion
// page is reachable only through the 4000-7FFF window.
//
// Speed: every CPU memory access goes through read_byte/write_byte, so the
// mapping is resolved when the paging state changes (memory_update_pages) into
// one read and one write pointer per block, and an access is one table lookup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace corvina {

inline constexpr uint32_t MEMORY_PAGE_BYTES = 0x4000;
inline constexpr uint32_t BASE_RAM_BYTES = 0x20000;     // pages 0-7
inline constexpr uint32_t EXTRA_BANK_BYTES = 0x10000;   // four pages per bank
// 7 ports (7800-7EFF) x 8 banks each, minus the standard 7Fxx configuration.
inline constexpr uint32_t MAX_EXTRA_RAM_BANKS = 56;
inline constexpr uint32_t UPPER_ROM_SLOTS = 256;

// RAM page shown in each block, by RAM configuration (CPC 6128 gate array).
inline constexpr std::array<std::array<uint8_t, 4>, 8> RAM_CONFIG_PAGES = {{
    {0, 1, 2, 3},
    {0, 1, 2, 7},
    {4, 5, 6, 7},
    {0, 3, 2, 7},
    {0, 4, 2, 3},
    {0, 5, 2, 3},
    {0, 6, 2, 3},
    {0, 7, 2, 3},
}};

// An allocator for large zero-filled buffers: the C library hands out fresh
// pages already zeroed and the operating system maps them lazily, so the 4 MB
// of upper ROM slots, of which a CPC uses three or four, cost a power cycle
// almost nothing. Elements are default-initialised: the zeros come from
// calloc, not from a fill.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t count) {
    void* block = std::calloc(count, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();  // fatal: nothing catches it
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { std::free(block); }
  template <class U>
  void construct(U* place) {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

using ZeroedBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// Build with new_memory. The paging fields may be read freely; code that
// changes them (or the ROM contents' presence flags) directly must call
// memory_update_pages afterwards, which the functions below already do. The
// byte buffers live on the heap so that moving a Memory keeps the page
// pointers valid; a copy recomputes them.
struct Memory {
  uint8_t extra_bank_mapped = 0;  // 4000-7FFF shows extra_page
  uint64_t extra_page = 0;        // bank x 4 + page within the bank
  std::array<uint8_t, UPPER_ROM_SLOTS> rom_slot_present{};
  ZeroedBytes ram;                  // BASE_RAM_BYTES + EXTRA_BANK_BYTES x extra_ram_banks
  std::vector<uint8_t> lower_rom;   // MEMORY_PAGE_BYTES
  ZeroedBytes upper_roms;           // slot s at s x MEMORY_PAGE_BYTES
  uint32_t extra_ram_banks = 0;     // as allocated, 0-56
  uint8_t lower_rom_enabled = 1;
  uint8_t upper_rom_enabled = 1;
  uint8_t upper_rom_select = 0;
  uint8_t ram_config = 0;  // 0-7

  // Derived from the fields above by memory_update_pages.
  std::array<const uint8_t*, 4> read_pages{};
  std::array<uint8_t*, 4> write_pages{};

  Memory() = default;
  Memory(Memory&&) noexcept = default;
  Memory& operator=(Memory&&) noexcept = default;
  Memory(const Memory& other);
  Memory& operator=(const Memory& other);
  ~Memory() = default;
};

// Zeroed RAM with `extra_ram_banks` expansion banks (above 56: logged and
// capped), zeroed ROMs, both ROMs enabled, configuration 0.
Memory new_memory(uint32_t extra_ram_banks);

// Recomputes the per-block read and write pointers from the paging fields.
void memory_update_pages(Memory& memory);

// The RAM offset that a write to `address` reaches (and that read_ram_byte
// shows): the configuration's page, or the mapped expansion page in 4000-7FFF.
size_t ram_offset(const Memory& memory, uint16_t address);

// The CPU's view: ROM overlays included.
inline uint8_t read_byte(const Memory& memory, uint16_t address) {
  return memory.read_pages[address >> 14][address & 0x3FFF];
}

// The CPU's write: always RAM, whatever the ROM enables.
inline void write_byte(Memory& memory, uint16_t address, uint8_t value) {
  memory.write_pages[address >> 14][address & 0x3FFF] = value;
}

inline uint16_t read_word(const Memory& memory, uint16_t address) {
  return static_cast<uint16_t>(read_byte(memory, address) |
                               (read_byte(memory, static_cast<uint16_t>(address + 1)) << 8));
}

inline void write_word(Memory& memory, uint16_t address, uint16_t value) {
  write_byte(memory, address, static_cast<uint8_t>(value));
  write_byte(memory, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

// The RAM that the mapping shows at `address`, both ROMs ignored (debugger).
uint8_t read_ram_byte(const Memory& memory, uint16_t address);

// `count` bytes from `start` upwards (wrapping at 16 bits) as read_ram_byte
// reads them.
std::vector<uint8_t> read_raw_range(const Memory& memory, uint16_t start, size_t count);

// The gate array's RAM-configuration write (value bits 7-6 = 11) through
// `port`: selects the configuration and, on ports 7800-7EFF, maps an
// expansion bank's page into 4000-7FFF when that bank was allocated.
void memory_select_ram(Memory& memory, uint16_t port, uint8_t value);

// The gate array's ROM enables (mode-register bits 2 and 3, inverted).
void memory_set_rom_enables(Memory& memory, bool lower_enabled, bool upper_enabled);

// The upper-ROM select latch (port DFxx).
void memory_select_upper_rom(Memory& memory, uint8_t slot);

}  // namespace corvina
