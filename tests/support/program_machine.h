// A machine with both ROMs paged out and a Z80 program in RAM: the fixture
// of the step, raster, port and debugger tests.
#pragma once

#include <cstdint>
#include <vector>

#include "config/config.h"
#include "core/machine/machine.h"

namespace corvina::test {

// Builds a machine from `config` (defaults: no extra RAM, no ROM files),
// pages both ROMs out, copies `program` to RAM at `origin` and points PC
// there, with SP at 0xC000.
Machine program_machine(const std::vector<uint8_t>& program, uint16_t origin = 0x4000,
                        const Config& config = Config{});

// Puts `bytes` into RAM at `address` (through the CPU's write path).
void poke(Machine& machine, uint16_t address, const std::vector<uint8_t>& bytes);

}  // namespace corvina::test
