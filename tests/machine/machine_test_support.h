// Helpers of the machine tests: a private HOME per test (so nothing reads the
// real home directory), file writers, and a ROM set of made-up files for
// tests that need load_roms to succeed but not real firmware.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "support/temp_dir.h"

namespace corvina::test {

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void write_text_file(const std::filesystem::path& path, std::string_view text);

// `size` bytes whose values depend on `seed` and the position, so that a
// misplaced copy shows.
std::vector<uint8_t> pattern_bytes(size_t size, uint8_t seed);

// Writes a 32 KB OS+BASIC image and a 16 KB AMSDOS image under `dir` and
// returns a RomConfig naming them.
RomConfig write_fake_rom_set(const std::filesystem::path& dir);

}  // namespace corvina::test
