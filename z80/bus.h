// The CPU's and the disassembler's only way to memory and ports. Any type with
// these six operations is a Bus; the CPU takes it as a template parameter so
// that the machine's memory access inlines into the instruction loop.
//
// There is no separate opcode-fetch, wait-state or interrupt-acknowledge
// operation: fetches are plain read_byte calls, the machine applies wait
// states to the T-states a step returns, and interrupt requests arrive through
// Z80Cpu::int_pending and Z80Cpu::data_bus.
#pragma once

#include <concepts>
#include <cstdint>

namespace corvina {

// read_byte has no side effect (the disassembler calls it freely). All
// addresses and ports are 16 bits and wrap.
template <class B>
concept Bus = requires(B& bus, uint16_t address, uint8_t value, uint16_t word) {
  { bus.read_byte(address) } -> std::convertible_to<uint8_t>;
  bus.write_byte(address, value);
  { bus.read_word(address) } -> std::convertible_to<uint16_t>;
  bus.write_word(address, word);
  { bus.port_in(address) } -> std::convertible_to<uint8_t>;
  bus.port_out(address, value);
};

// The read-only part of a Bus, which is all the disassembler needs.
template <class B>
concept ReadableBus = requires(B& bus, uint16_t address) {
  { bus.read_byte(address) } -> std::convertible_to<uint8_t>;
};

}  // namespace corvina
