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

namespace corvina::test {

// Points HOME at a fresh temporary directory for the life of the object and
// restores it afterwards.
class ScopedHome {
 public:
  ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;
  ~ScopedHome();

  const std::filesystem::path& path() const { return home_; }
  std::filesystem::path rom_dir() const { return home_ / ".corvina" / "ROM"; }
  std::filesystem::path config_file() const { return home_ / ".config" / "corvina" / "config.toml"; }

 private:
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::optional<std::string> old_home_;
};

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void write_text_file(const std::filesystem::path& path, std::string_view text);

// `size` bytes whose values depend on `seed` and the position, so that a
// misplaced copy shows.
std::vector<uint8_t> pattern_bytes(size_t size, uint8_t seed);

// Writes a 32 KB OS+BASIC image and a 16 KB AMSDOS image under `dir` and
// returns a RomConfig naming them.
RomConfig write_fake_rom_set(const std::filesystem::path& dir);

}  // namespace corvina::test
