// A minimal CP/M-80 environment for the Z80 exercisers (PRELIM, ZEXDOC,
// ZEXALL): the program is loaded at 0100h, BDOS calls to 0005h are trapped
// (function 2 prints E, function 9 prints the '$'-terminated string at DE)
// and a jump to 0000h (warm boot) ends the run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/flat_bus.h"
#include "z80/cpu.h"

namespace corvina::test {

struct CpmRun {
  std::string output;
  uint64_t tstates = 0;
  bool warm_booted = false;  // reached 0000h (the program's normal end)
};

inline CpmRun run_cpm_program(const std::vector<uint8_t>& program, uint64_t max_tstates) {
  CpmRun run;
  auto bus = std::make_unique<FlatBus>();
  for (size_t i = 0; i < program.size() && 0x100 + i < bus->memory.size(); ++i) {
    bus->memory[0x100 + i] = program[i];
  }
  // 0005h: JP F000h, so the word at 0006h gives the top of the TPA.
  bus->memory[0x0005] = 0xC3;
  bus->memory[0x0006] = 0x00;
  bus->memory[0x0007] = 0xF0;
  Z80Cpu cpu;
  cpu.main.pc = 0x0100;
  cpu.main.sp = 0xF000;
  while (run.tstates < max_tstates) {
    const uint16_t pc = cpu.main.pc;
    if (pc == 0x0000) {
      run.warm_booted = true;
      break;
    }
    if (pc == 0x0005) {
      RegisterSet& r = cpu.main;
      if (r.c == 2) {
        run.output += static_cast<char>(r.e);
      } else if (r.c == 9) {
        for (uint16_t address = get_de(r); bus->memory[address] != '$'; ++address) {
          run.output += static_cast<char>(bus->memory[address]);
        }
      }
      r.pc = bus->read_word(r.sp);  // RET
      r.sp = static_cast<uint16_t>(r.sp + 2);
      continue;
    }
    run.tstates += run_instruction(cpu, *bus);
  }
  return run;
}

}  // namespace corvina::test
