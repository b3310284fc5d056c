// The CPC's firmware ROM images: the operating system in the lower ROM, BASIC
// in upper slot 0, AMSDOS in slot 7 (where the firmware looks for the disk
// ROM) and, on request, a diagnostic ROM in slot 15.
//
// Each file's path comes from the `rom` table or is its default name in the
// ROM directory (~/.corvina/ROM). An OS file of 32 KB or more is the OS
// followed by BASIC, and the BASIC file is then not needed. A file shorter
// than 16 KB fills only the start of its slot; longer files are cut at 16 KB
// (at 32 KB for the OS + BASIC image). Nothing checks a ROM's content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/config.h"
#include "core/chips/memory.h"

namespace corvina {

struct Machine;

inline constexpr std::string_view DEFAULT_OS_ROM = "OS6128-AZERTY.rom";
inline constexpr std::string_view DEFAULT_BASIC_ROM = "BASIC1-1-AZERTY.ROM";
inline constexpr std::string_view DEFAULT_AMSDOS_ROM = "AMSDOS.ROM";
inline constexpr std::string_view DEFAULT_DIAGNOSTIC_ROM = "AmstradDiagUpper.rom";

inline constexpr uint8_t BASIC_ROM_SLOT = 0;
inline constexpr uint8_t AMSDOS_ROM_SLOT = 7;
inline constexpr uint8_t DIAGNOSTIC_ROM_SLOT = 15;

// The OS file size from which it holds BASIC too.
inline constexpr size_t OS_WITH_BASIC_BYTES = 32'768;

// The configured path ("~"-expanded), else the default name in the ROM
// directory.
std::filesystem::path rom_file_path(const std::optional<std::string>& configured,
                                    std::string_view default_name);

// "Can't read ROM file {}: {}" with the path and the system's reason.
std::string rom_read_error_text(const std::filesystem::path& path, std::string_view reason);

// Fills the ROMs of `memory` from the files that `rom` names; the diagnostic
// ROM only when `diagnostic_enabled`. Stops at the first file that cannot be
// read and returns rom_read_error_text for it (its path and the system's
// description of the failure), leaving what was already copied in place.
Result<void> load_roms(Memory& memory, const RomConfig& rom, bool diagnostic_enabled);

// The same for the machine: its memory, its configuration copy and its
// diag_rom_enabled switch.
Result<void> load_roms(Machine& machine);

// Whether the ROM set is complete, by file metadata only: 2 when a required
// file is missing, else 1 when the diagnostic ROM is present, else 0.
inline constexpr uint8_t ROM_SET_MISSING = 2;
inline constexpr uint8_t ROM_SET_WITH_DIAGNOSTIC = 1;
inline constexpr uint8_t ROM_SET_COMPLETE = 0;
uint8_t check_rom_files(const RomConfig& rom);
uint8_t check_rom_files(const Machine& machine);

}  // namespace corvina
