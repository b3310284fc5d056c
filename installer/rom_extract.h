// Turning one downloaded zip archive into ROM files in the ROM directory:
// every wanted member is read (checked against its stored CRC-32) and held
// to the size the ROM loader needs before anything is written; then for each
// the CRC-32 of any file already at its destination is noted, and the member
// replaces that file through a temporary file and a rename, so a failure or
// a crash leaves the old ROM whole. Written files are readable and writable
// by their owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"
#include "installer/rom_archive.h"

namespace corvina {

// No ROM image is near this size; a member above it is refused, which keeps
// a hostile archive (a deflate bomb) from filling memory.
inline constexpr size_t MAX_ROM_MEMBER_BYTES = 1024 * 1024;

// One InstalledRom per entry, in entry order, or the first error's text. A
// member that is missing, unreadable or shorter than its entry's min_bytes
// fails the archive with nothing written; only a failure to write a file
// leaves the files of earlier entries written.
Result<std::vector<InstalledRom>> extract_rom_files(std::span<const uint8_t> archive_bytes,
                                                    const std::vector<RomArchiveEntry>& entries,
                                                    const std::filesystem::path& rom_dir);

}  // namespace corvina
