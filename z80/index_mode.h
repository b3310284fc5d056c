// Which register an instruction's HL operand means: HL itself, or IX / IY
// after a DD / FD prefix. Shared by the executor and the disassembler.
#pragma once

#include <cstdint>

namespace corvina {

enum class IndexMode : uint8_t { hl = 0, ix = 1, iy = 2 };

}  // namespace corvina
