/*
 * Writes test files, creating any parent directories first and stopping through CHECK if the
 * stream is bad after the write, and builds repeatable byte patterns. write_fake_rom_set uses both
 * to place a 32 KB and a 16 KB pattern image under a directory and returns a RomConfig naming
 * them.
 */
#include "machine_test_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>

#include "base/check.h"

namespace fs = std::filesystem;

namespace corvina::test {

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  CHECK(out.good());
}

void write_text_file(const fs::path& path, std::string_view text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  CHECK(out.good());
}

std::vector<uint8_t> pattern_bytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // The cast keeps the low 8 bits and the OR makes every value odd. For example, with seed 1:
    // i=0 gives 1, and i=256 gives 1792+13+1=1806, which is 14 after truncation and 15 after the
    // OR.
    bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 8) * 13 + seed) | 1);  // never 0, unlike fresh memory
  }
  return bytes;
}

RomConfig write_fake_rom_set(const fs::path& dir) {
  RomConfig rom;
  rom.system = (dir / "os.rom").string();
  rom.amsdos = (dir / "amsdos.rom").string();
  write_bytes(*rom.system, pattern_bytes(32768, 1));
  write_bytes(*rom.amsdos, pattern_bytes(16384, 2));
  return rom;
}

}  // namespace corvina::test
