// How much of a file a snapshot load reads: the header first, then only the
// memory the header announces. A large file that is not a snapshot costs 256
// bytes, not the 64 MB the largest header could announce. The kernel's count
// of bytes this process has read (/proc/self/io, "rchar") shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/machine/machine.h"
#include "core/media/snapshot.h"
#include "support/temp_dir.h"

namespace corvina {
namespace {

uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A sparse file of `size` bytes that starts with `head`.
void make_file(const std::filesystem::path& path, const std::vector<uint8_t>& head, uint64_t size) {
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), static_cast<long>(head.size())); }
  std::filesystem::resize_file(path, size);
}

TEST(SnapshotReadBound, SignatureIsCheckedBeforeTheBodyIsRead) {
  test::TempDir dir;
  Machine machine = build_machine_from_config(Config{});
  constexpr uint64_t LARGE = 80ull * 1024 * 1024;

  const std::filesystem::path film = dir.path() / "film.sna";
  make_file(film, {'N', 'O', 'T', ' ', 'A', ' ', 'S', 'N'}, LARGE);
  uint64_t before = bytes_read_so_far();
  const Result<void> refused = read_snapshot_file(machine, film);
  EXPECT_LT(bytes_read_so_far() - before, 64u * 1024);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, film.string() + " is not a .SNA snapshot");

  // A real header announcing 128 KB at the front of a huge file: only the
  // header and those 128 KB are read.
  std::vector<uint8_t> header(256, 0);
  const std::string signature = "MV - SNA";
  std::copy(signature.begin(), signature.end(), header.begin());
  header[0x10] = 1;
  header[0x6B] = 128;
  const std::filesystem::path padded = dir.path() / "padded.sna";
  make_file(padded, header, LARGE);
  before = bytes_read_so_far();
  const Result<void> loaded = read_snapshot_file(machine, padded);
  EXPECT_LT(bytes_read_so_far() - before, 256u + 128 * 1024 + 128 * 1024);
  EXPECT_TRUE(loaded.ok()) << loaded.error().message;
}

}  // namespace
}  // namespace corvina
