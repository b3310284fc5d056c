// The machine benchmarks' busy case: a BASIC program typed in through the
// automatic typing ("10 PRINT 12345:GOTO 10", then RUN), and a check that it
// really runs. The typing's key table is the AZERTY keyboard's, so with any
// other ROM set the keys give other characters; the check reads the program's
// output back from the screen, so a wrong ROM or a lost key fails loudly
// instead of timing BASIC's error message.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "core/machine/autotype.h"
#include "core/machine/machine.h"

namespace corvina::bench {

inline constexpr const char* BUSY_PROGRAM = "10 PRINT 12345:GOTO 10\rRUN\r";
// Enough for the typing of BUSY_PROGRAM (0.1 s a key) and RUN to finish.
inline constexpr int BUSY_TYPING_FRAMES = 250;

// The 8 x 8 glyph of `code` in the OS ROM's character matrix (at 3800h in
// every CPC 6128 OS ROM).
inline std::array<uint8_t, 8> rom_glyph(const Machine& machine, uint8_t code) {
  std::array<uint8_t, 8> glyph{};
  for (size_t row = 0; row < 8; ++row) glyph[row] = machine.memory.lower_rom[0x3800 + size_t{code} * 8 + row];
  return glyph;
}

// The cell at text column `col`, row `row` of a mode 1 screen as a glyph
// pattern: a pixel is set where its pen is not 0 (the paper).
inline std::array<uint8_t, 8> mode1_cell(const Machine& machine, uint32_t col, uint32_t row) {
  const auto& reg = machine.crtc.registers;
  const uint32_t ma = (uint32_t{reg[12]} << 8 | reg[13]) + row * reg[1] + col;
  std::array<uint8_t, 8> cell{};
  for (uint32_t ra = 0; ra < 8; ++ra) {
    const uint32_t address = ((ma & 0x3000) << 2) | (ra << 11) | ((ma & 0x3FF) << 1);
    uint8_t bits = 0;
    for (uint32_t half = 0; half < 2; ++half) {
      const uint8_t b = machine.memory.ram[(address + half) & 0xFFFF];
      for (uint32_t k = 0; k < 4; ++k) {
        const bool ink = ((b >> (7 - k)) & 1) != 0 || ((b >> (3 - k)) & 1) != 0;
        if (ink) bits = static_cast<uint8_t>(bits | (0x80 >> (half * 4 + k)));
      }
    }
    cell[ra] = bits;
  }
  return cell;
}

// Whether some text row of the screen holds "12345", the program's output.
inline bool screen_shows_busy_output(const Machine& machine) {
  const auto& reg = machine.crtc.registers;
  if (machine.screen_mode != 1 || reg[1] < 5 || (reg[9] & 0x1F) != 7) return false;
  const char* wanted = "12345";
  for (uint32_t row = 0; row < reg[6]; ++row) {
    for (uint32_t col = 0; col + 5 <= reg[1]; ++col) {
      bool match = true;
      for (uint32_t i = 0; i < 5 && match; ++i) {
        match = mode1_cell(machine, col + i, row) == rom_glyph(machine, static_cast<uint8_t>(wanted[i]));
      }
      if (match) return true;
    }
  }
  return false;
}

// Types the busy program at BASIC's prompt of `machine`, running frames
// through `run_frame`, and checks that it runs; prints the reason and returns
// false when it does not.
inline bool start_busy_program(const Machine& machine, const std::function<void(Autotype*)>& run_frame) {
  Autotype typing = parse_autotype_text(BUSY_PROGRAM);
  typing.timer = 1;  // BASIC is already at its prompt
  for (int i = 0; i < BUSY_TYPING_FRAMES; ++i) run_frame(&typing);
  if (typing.state != AutotypeState::Done) {
    std::fprintf(stderr, "Error: \"the BASIC program was not typed in\"\n");
    return false;
  }
  if (!screen_shows_busy_output(machine)) {
    std::fprintf(stderr,
                 "Error: \"the BASIC program does not run: no 12345 on the screen (the typing needs the French "
                 "ROM, cpc6128fr.rom)\"\n");
    return false;
  }
  return true;
}

}  // namespace corvina::bench
