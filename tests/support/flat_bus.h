// A plain 64 KB memory with ports that record what was written: the Bus that
// CPU and disassembler tests run against.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace corvina::test {

// One OUT the CPU performed, in order of execution; the defaulted equality lets a test compare the
// whole port_writes vector with an expected list.
struct PortWrite {
  uint16_t port = 0;
  uint8_t value = 0;
  friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

struct FlatBus {
  std::array<uint8_t, 65536> memory{};
  std::vector<PortWrite> port_writes;
  // What every IN returns, whatever the port asked; 0xFF until a test sets it.
  uint8_t port_in_value = 0xFF;

  uint8_t read_byte(uint16_t address) const { return memory[address]; }
  void write_byte(uint16_t address, uint8_t value) { memory[address] = value; }
  // Little-endian, and the second address wraps: a word read at 0xFFFF takes its high byte from
  // 0x0000.
  uint16_t read_word(uint16_t address) const {
    return static_cast<uint16_t>(read_byte(address) | (read_byte(static_cast<uint16_t>(address + 1)) << 8));
  }
  void write_word(uint16_t address, uint16_t value) {
    write_byte(address, static_cast<uint8_t>(value));
    write_byte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  }
  uint8_t port_in(uint16_t) { return port_in_value; }
  void port_out(uint16_t port, uint8_t value) { port_writes.push_back({port, value}); }

  // The uint16_t address wraps too, so bytes loaded past 0xFFFF continue at 0x0000.
  void load(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) memory[address++] = byte;
  }
};

}  // namespace corvina::test
