// Snapshots: the machine frozen into an SNA file ("MV - SNA") and brought back.
//
// An SNA file is a 256-byte header (Z80 registers, gate array, CRTC, ROM and
// RAM configuration, PPI, AY) followed by a plain dump of RAM, 16 KB pages 0,
// 1, 2 ... in order. Written: version 1 with the standard 128 KB. Read: any
// version whose memory is stored uncompressed; of the later versions' header
// fields only the CPC model byte is looked at, and whatever follows the
// memory (v3 chunks) is ignored. Not read: the compressed MEM0-MEM8 chunks of
// v3 files, which announce 0 KB of plain memory.
//
// Loading power-cycles the machine and then overwrites its state, so what the
// file does not hold (interrupt timing counters, FDC, tape position,
// keyboard, extra RAM banks, the CPU's hidden WZ/HALT/EI state) starts from
// its power-on value. Every header check that does not depend on the
// power cycle is made before it, so a rejected file leaves the machine as it
// was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvina {

struct Machine;

inline constexpr size_t SNA_HEADER_BYTES = 0x100;
inline constexpr uint16_t SNA_SAVED_KB = 128;
inline constexpr size_t SNA_SAVED_FILE_BYTES = SNA_HEADER_BYTES + size_t{SNA_SAVED_KB} * 1024;  // 131,328

// The header's fields, by offset.
namespace sna {
inline constexpr size_t SIGNATURE = 0x00;  // "MV - SNA", then 8 zero bytes
inline constexpr size_t VERSION = 0x10;
inline constexpr size_t F = 0x11;
inline constexpr size_t A = 0x12;
inline constexpr size_t C = 0x13;
inline constexpr size_t B = 0x14;
inline constexpr size_t E = 0x15;
inline constexpr size_t D = 0x16;
inline constexpr size_t L = 0x17;
inline constexpr size_t H = 0x18;
inline constexpr size_t R = 0x19;
inline constexpr size_t I = 0x1A;
inline constexpr size_t IFF1 = 0x1B;
inline constexpr size_t IFF2 = 0x1C;
inline constexpr size_t IX = 0x1D;  // low byte first
inline constexpr size_t IY = 0x1F;
inline constexpr size_t SP = 0x21;
inline constexpr size_t PC = 0x23;
inline constexpr size_t INTERRUPT_MODE = 0x25;
inline constexpr size_t ALTERNATE_F = 0x26;  // then A', C', B', E', D', L', H'
inline constexpr size_t SELECTED_PEN = 0x2E;
inline constexpr size_t INKS = 0x2F;  // 16 bytes
inline constexpr size_t BORDER = 0x3F;
inline constexpr size_t GATE_ARRAY_CONFIG = 0x40;
inline constexpr size_t RAM_CONFIG = 0x41;
inline constexpr size_t CRTC_SELECTED = 0x42;
inline constexpr size_t CRTC_REGISTERS = 0x43;  // 18 bytes
inline constexpr size_t UPPER_ROM = 0x55;
inline constexpr size_t PPI_A = 0x56;
inline constexpr size_t PPI_B = 0x57;
inline constexpr size_t PPI_C = 0x58;
inline constexpr size_t PPI_CONTROL = 0x59;
inline constexpr size_t AY_SELECTED = 0x5A;
inline constexpr size_t AY_REGISTERS = 0x5B;  // 16 bytes
inline constexpr size_t MEMORY_KB = 0x6B;     // u16
inline constexpr size_t CPC_MODEL = 0x6D;     // version 2 and later: 0 = 464, 1 = 664, 2 = 6128
}  // namespace sna

// The version 1 file of the machine's state and its first 128 KB of RAM
// (extra RAM banks are not saved): SNA_SAVED_FILE_BYTES bytes.
std::vector<uint8_t> serialize_sna(const Machine& machine);

// Writes serialize_sna's bytes to `path` through a temporary file renamed
// over it, so a failed save never leaves a half-written snapshot. Errors
// carry the system's text; success logs "Snapshot saved: {path}".
Result<void> save_snapshot(const Machine& machine, const std::filesystem::path& path);

// Checks the file, power-cycles the machine and loads the file's state into
// it. `path` only names the file in the messages. A file rejected by its
// header leaves the machine untouched.
Result<void> apply_sna(Machine& machine, std::string_view path, std::span<const uint8_t> bytes);

// Reads the whole file (an I/O failure returns the system's text), then
// apply_sna.
Result<void> read_snapshot_file(Machine& machine, const std::filesystem::path& path);

// read_snapshot_file of the name as resolve_snapshot_load_path finds it
// (the name itself, else in the configured snapshot directory).
Result<void> load_snapshot_file(Machine& machine, std::string_view name);

}  // namespace corvina
