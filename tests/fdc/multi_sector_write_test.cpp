// WRITE DATA over several sectors, as copiers and custom loaders use it: the
// controller goes on from sector R to sector EOT, writes the image back once
// when the command ends, and stops with "no data" at a missing sector. The
// end-to-end case writes a CP/M directory and file through the ports onto a
// copy of a real formatted disk and reads it back with cpmtools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/chips/dsk.h"
#include "core/chips/fdc.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "dsk_image.h"
#include "support/testdata.h"

namespace corvina {
namespace {

void send_bytes(Fdc& fdc, const std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) fdc_write_data(fdc, byte);
}

std::vector<uint8_t> results(Fdc& fdc) {
  std::vector<uint8_t> bytes;
  while (fdc.phase == FdcPhase::Result) bytes.push_back(fdc_read_data(fdc));
  return bytes;
}

// Drive A: one track 0 with the sectors `ids`, 512 bytes each, filled with
// 0xE5, backed by a file in `dir` so write-backs can be seen.
Fdc fdc_with_track(const std::vector<uint8_t>& ids, const std::filesystem::path& file) {
  Fdc fdc;
  Track track;
  track.size_code = 2;
  for (uint8_t id : ids) track.sectors.push_back(Sector{std::vector<uint8_t>(512, 0xE5), 512, 0, id});
  fdc.drive_a.tracks = std::vector<Track>{track};
  fdc.drive_a.inserted = 1;
  fdc.drive_a.path = file.string();
  return fdc;
}

TEST(MultiSectorWrite, WritesEverySectorFromRToEot) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "disk.dsk";
  Fdc fdc = fdc_with_track({0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}, file);
  send_bytes(fdc, {0x45, 0x00, 0x00, 0x00, 0xC2, 0x02, 0xC8, 0x2A, 0xFF});
  for (uint8_t id = 0xC2; id <= 0xC8; ++id) {
    ASSERT_EQ(fdc.phase, FdcPhase::ExecutionWrite) << int{id};
    // Nothing is written back while the command is still going on.
    EXPECT_FALSE(std::filesystem::exists(file));
    for (int i = 0; i < 512; ++i) fdc_write_data(fdc, id);
  }
  EXPECT_EQ(results(fdc), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xC9, 0x02}));
  const std::vector<Track> saved = parse_dsk(test::read_file_bytes(file)).value();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], (*fdc.drive_a.tracks)[0]);
  for (const Sector& sector : saved[0].sectors) {
    const uint8_t expected = sector.id >= 0xC2 && sector.id <= 0xC8 ? sector.id : 0xE5;
    EXPECT_EQ(sector.data, std::vector<uint8_t>(512, expected)) << std::hex << int{sector.id};
  }
}

TEST(MultiSectorWrite, MissingSectorEndsWithNoDataAfterSavingTheOthers) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "disk.dsk";
  Fdc fdc = fdc_with_track({0xC1, 0xC2, 0xC4}, file);
  send_bytes(fdc, {0x45, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC4, 0x2A, 0xFF});
  for (int i = 0; i < 1024; ++i) fdc_write_data(fdc, 0x5A);
  // C3 is not on the track: the command ends before asking for its data.
  EXPECT_EQ(results(fdc), (std::vector<uint8_t>{0x40, 0x04, 0x00, 0x00, 0x00, 0xC3, 0x02}));
  const std::vector<Track> saved = parse_dsk(test::read_file_bytes(file)).value();
  EXPECT_EQ(saved[0].sectors[0].data, std::vector<uint8_t>(512, 0x5A));
  EXPECT_EQ(saved[0].sectors[1].data, std::vector<uint8_t>(512, 0x5A));
  EXPECT_EQ(saved[0].sectors[2].data, std::vector<uint8_t>(512, 0xE5));
}

TEST(MultiSectorWrite, WriteDeletedDataMarksEverySector) {
  test::TempDir dir;
  Fdc fdc = fdc_with_track({0xC1, 0xC2, 0xC3}, dir.path() / "disk.dsk");
  send_bytes(fdc, {0x49, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC3, 0x2A, 0xFF});
  for (int i = 0; i < 3 * 512; ++i) fdc_write_data(fdc, 0x00);
  EXPECT_EQ(results(fdc), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xC4, 0x02}));
  for (const Sector& sector : (*fdc.drive_a.tracks)[0].sectors) EXPECT_EQ(sector.deleted, 1);
}

// A CP/M 2.2 directory entry of the CPC data format: user 0, the name in
// 8 + 3 upper-case characters, extent 0, `records` 128-byte records, and the
// 1 KB allocation blocks.
std::vector<uint8_t> directory_entry(const std::string& name, const std::string& ext, uint8_t records,
                                     const std::vector<uint8_t>& blocks) {
  std::vector<uint8_t> entry(32, 0);
  for (size_t i = 0; i < 8; ++i) entry[1 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
  for (size_t i = 0; i < 3; ++i) entry[9 + i] = i < ext.size() ? static_cast<uint8_t>(ext[i]) : ' ';
  entry[15] = records;
  for (size_t i = 0; i < blocks.size(); ++i) entry[16 + i] = blocks[i];
  return entry;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// One WRITE DATA of sectors C1 to C9 of track 0 through the ports: the
// directory (C1-C4) naming a 2 KB file in blocks 2 and 3 (C5-C8), and C9.
TEST(MultiSectorWrite, WholeTrackThroughThePortsReadsBackInCpmtools) {
  CORVINA_REQUIRE_TESTDATA(source, "media/empty.dsk");
  ASSERT_TRUE(run("command -v cpmls >/dev/null && command -v cpmcp >/dev/null"))
      << "cpmtools is missing (scripts/setup installs it)";
  test::TempDir dir;
  const std::filesystem::path disk = dir.path() / "empty.dsk";
  std::filesystem::copy_file(source, disk);
  std::filesystem::permissions(disk, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  Machine machine = build_machine_from_config(Config{});
  machine.fdc.with([&](Fdc& fdc) { ASSERT_TRUE(load_dsk_file(fdc.drive_a, disk.string()).ok()); });

  std::vector<uint8_t> payload(2048);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 31 + i / 256);
  std::vector<uint8_t> track(9 * 512, 0xE5);
  const std::vector<uint8_t> entry = directory_entry("MULTI", "BIN", 16, {2, 3});
  std::copy(entry.begin(), entry.end(), track.begin());
  std::copy(payload.begin(), payload.end(), track.begin() + 4 * 512);
  for (size_t i = 8 * 512; i < track.size(); ++i) track[i] = static_cast<uint8_t>(i);

  constexpr uint16_t STATUS = 0xFB7E;
  constexpr uint16_t DATA = 0xFB7F;
  for (uint8_t byte : {0x45, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC9, 0x2A, 0xFF}) {
    ASSERT_EQ(machine_port_in(machine, STATUS), 0x80);
    machine_port_out(machine, DATA, byte);
  }
  for (uint8_t byte : track) {
    ASSERT_EQ(machine_port_in(machine, STATUS), 0xB0);
    machine_port_out(machine, DATA, byte);
  }
  std::vector<uint8_t> result;
  while (machine_port_in(machine, STATUS) == 0xD0) result.push_back(machine_port_in(machine, DATA));
  EXPECT_EQ(result, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x02}));

  // Our reader: every sector of track 0 holds what was sent, in id order.
  const std::vector<Track> saved = parse_dsk(test::read_file_bytes(disk)).value();
  for (const Sector& sector : saved[0].sectors) {
    const size_t offset = size_t{static_cast<uint8_t>(sector.id - 0xC1)} * 512;
    EXPECT_EQ(sector.data, std::vector<uint8_t>(track.begin() + static_cast<long>(offset),
                                                track.begin() + static_cast<long>(offset + 512)))
        << std::hex << int{sector.id};
  }
  // cpmtools: the directory lists the file and the file holds the payload.
  const std::filesystem::path listing = dir.path() / "listing.txt";
  ASSERT_TRUE(run("cpmls -f cpcdata '" + disk.string() + "' > '" + listing.string() + "'"));
  std::ifstream list(listing);
  const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("multi.bin"), std::string::npos) << text;
  const std::filesystem::path copied = dir.path() / "multi.bin";
  ASSERT_TRUE(run("cpmcp -f cpcdata '" + disk.string() + "' 0:multi.bin '" + copied.string() + "'"));
  EXPECT_EQ(test::read_file_bytes(copied), payload);
}

}  // namespace
}  // namespace corvina
