// The controller driven the way AMSDOS drives it: command bytes out to
// FB7F, paced by the main status register at FB7E, data and results read
// back from FB7F, against the real disk images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/applog.h"
#include "core/chips/dsk.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "dsk_image.h"
#include "support/testdata.h"

namespace corvina {
namespace {

constexpr uint16_t MAIN_STATUS_PORT = 0xFB7E;
constexpr uint16_t DATA_PORT = 0xFB7F;

uint8_t main_status(Machine& machine) { return machine_port_in(machine, MAIN_STATUS_PORT); }

// Sends a command; every byte must find the controller waiting for one.
void send_command(Machine& machine, const std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) {
    ASSERT_EQ(main_status(machine), 0x80);
    machine_port_out(machine, DATA_PORT, byte);
  }
}

// Reads while the status offers a byte in the given direction-and-phase value.
std::vector<uint8_t> read_while(Machine& machine, uint8_t status) {
  std::vector<uint8_t> bytes;
  while (main_status(machine) == status && bytes.size() < 100'000) bytes.push_back(machine_port_in(machine, DATA_PORT));
  return bytes;
}

std::vector<uint8_t> read_result(Machine& machine) { return read_while(machine, 0xD0); }

// The offset of sector `id` of track `track` in a real image: nine 512-byte
// sectors per 4,864-byte block, data in the order of the Track-Info entries.
size_t real_sector_offset(const std::vector<uint8_t>& file, size_t track, uint8_t id) {
  const size_t block = 256 + track * 4864;
  for (size_t i = 0; i < 9; ++i) {
    if (file[block + 24 + 8 * i + 2] == id) return block + 256 + i * 512;
  }
  ADD_FAILURE() << "no sector " << int{id};
  return 0;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t offset, size_t length) {
  return {bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + length)};
}

class FdcPorts : public ::testing::Test {
 protected:
  void insert_copy(const std::filesystem::path& source) {
    disk_path = dir.path() / source.filename();
    std::filesystem::copy_file(source, disk_path);
    std::filesystem::permissions(disk_path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    machine.fdc.with([&](Fdc& fdc) { ASSERT_TRUE(load_dsk_file(fdc.drive_a, disk_path.string()).ok()); });
  }

  test::TempDir dir;
  std::filesystem::path disk_path;
  Machine machine = build_machine_from_config(Config{});
};

TEST_F(FdcPorts, SpecifyRecalibrateSeekAndSenseInterrupt) {
  CORVINA_REQUIRE_TESTDATA(source, "media/hello.dsk");
  insert_copy(source);
  send_command(machine, {0x03, 0xA1, 0x03});  // SPECIFY: no result phase
  EXPECT_EQ(main_status(machine), 0x80);
  send_command(machine, {0x07, 0x00});  // RECALIBRATE drive A
  EXPECT_EQ(main_status(machine), 0x80);
  send_command(machine, {0x08});
  EXPECT_EQ(main_status(machine), 0xD0);
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x20, 0x00}));
  EXPECT_EQ(main_status(machine), 0x80);

  send_command(machine, {0x0F, 0x00, 0x05});  // SEEK to cylinder 5
  send_command(machine, {0x08});
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x20, 0x05}));
  send_command(machine, {0x08});  // nothing pending any more
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x80}));

  send_command(machine, {0x04, 0x00});  // SENSE DRIVE STATUS off track 0
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x24}));
  send_command(machine, {0x07, 0x00});
  send_command(machine, {0x08});
  (void)read_result(machine);
  send_command(machine, {0x04, 0x00});
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x34}));
}

// READ ID reports the sector whose slot begins next, and keeps the status
// busy until then: a slot of this track is 128 x (512 + 100) T-states.
TEST_F(FdcPorts, ReadIdFollowsTheRotation) {
  CORVINA_REQUIRE_TESTDATA(source, "media/hello.dsk");
  insert_copy(source);
  constexpr uint64_t SLOT = 128 * 612;
  struct Case {
    uint64_t rotation_clock;
    uint32_t busy;
    uint8_t id;  // the entry after the one under the head, in image order
  };
  const std::vector<Case> cases = {
      {0, SLOT, 0xC6},
      {SLOT - 1, 1, 0xC6},
      {SLOT, SLOT, 0xC2},
      {7 * SLOT + 5, SLOT - 5, 0xC5},
      {8 * SLOT, SLOT, 0xC1},
      {9 * SLOT, SLOT, 0xC6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation_clock);
    machine.fdc.with([&](Fdc& fdc) { fdc.rotation_clock = c.rotation_clock; });
    send_command(machine, {0x4A, 0x00});
    EXPECT_EQ(main_status(machine), 0x10);
    EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.busy_timer; }), c.busy);
    machine.fdc.with([](Fdc& fdc) { fdc.busy_timer = 0; });  // the slot has come round
    EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, c.id, 0x02}));
    EXPECT_EQ(main_status(machine), 0x80);
  }
}

TEST_F(FdcPorts, ReadDataHandsOutTheImagesBytes) {
  CORVINA_REQUIRE_TESTDATA(source, "media/hello.dsk");
  insert_copy(source);
  const std::vector<uint8_t> file = test::read_file_bytes(source);

  // One sector: the directory, C1 of track 0.
  send_command(machine, {0x46, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC1, 0x2A, 0xFF});
  EXPECT_EQ(main_status(machine), 0xF0);
  const std::vector<uint8_t> directory = read_while(machine, 0xF0);
  EXPECT_EQ(directory, slice(file, real_sector_offset(file, 0, 0xC1), 512));
  EXPECT_EQ(std::string(directory.begin() + 1, directory.begin() + 12), "HELLO   BAS");
  EXPECT_EQ(main_status(machine), 0xD0);
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xC2, 0x02}));
  EXPECT_EQ(main_status(machine), 0x80);

  // A whole interleaved track comes out in id order.
  send_command(machine, {0x0F, 0x00, 0x02});
  send_command(machine, {0x08});
  (void)read_result(machine);
  send_command(machine, {0x46, 0x00, 0x02, 0x00, 0xC1, 0x02, 0xC9, 0x2A, 0xFF});
  const std::vector<uint8_t> track = read_while(machine, 0xF0);
  ASSERT_EQ(track.size(), 4608u);
  for (uint8_t id = 0xC1; id <= 0xC9; ++id) {
    SCOPED_TRACE(int{id});
    EXPECT_EQ(slice(track, (id - 0xC1) * 512u, 512), slice(file, real_sector_offset(file, 2, id), 512));
  }
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x02, 0x00, 0xCA, 0x02}));
}

TEST_F(FdcPorts, WriteDataRewritesTheFile) {
  CORVINA_REQUIRE_TESTDATA(source, "media/hello.dsk");
  insert_copy(source);
  std::vector<uint8_t> pattern(512);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);

  send_command(machine, {0x45, 0x00, 0x03, 0x00, 0xC4, 0x02, 0xC4, 0x2A, 0xFF});
  for (uint8_t byte : pattern) {
    ASSERT_EQ(main_status(machine), 0xB0);
    machine_port_out(machine, DATA_PORT, byte);
  }
  EXPECT_EQ(main_status(machine), 0xD0);
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03, 0x00, 0xC5, 0x02}));

  // Read back through the controller.
  send_command(machine, {0x46, 0x00, 0x03, 0x00, 0xC4, 0x02, 0xC4, 0x2A, 0xFF});
  EXPECT_EQ(read_while(machine, 0xF0), pattern);
  (void)read_result(machine);

  // The file on disk is now a standard DSK holding the new sector and the
  // rest of the original image unchanged.
  const std::vector<uint8_t> rewritten = test::read_file_bytes(disk_path);
  EXPECT_EQ(std::string(rewritten.begin(), rewritten.begin() + 8), "MV - CPC");
  const std::vector<Track> saved = parse_dsk(rewritten).value();
  std::vector<Track> expected = parse_dsk(test::read_file_bytes(source)).value();
  for (Sector& sector : expected[3].sectors) {
    if (sector.id == 0xC4) sector.data = pattern;
  }
  EXPECT_EQ(saved, expected);
  // Nothing but the disk is left in its directory (no temporary file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FdcPorts, FormatTrackRebuildsATrack) {
  CORVINA_REQUIRE_TESTDATA(source, "media/empty.dsk");
  insert_copy(source);
  send_command(machine, {0x0F, 0x00, 0x04});
  send_command(machine, {0x08});
  (void)read_result(machine);
  // FORMAT TRACK: N 1, SC 4, GPL, filler 0x33; then four ID fields.
  send_command(machine, {0x4D, 0x00, 0x01, 0x04, 0x2A, 0x33});
  for (uint8_t r : {0x01, 0x03, 0x02, 0x04}) {
    for (uint8_t byte : {uint8_t{4}, uint8_t{0}, r, uint8_t{1}}) {
      ASSERT_EQ(main_status(machine), 0xB0);
      machine_port_out(machine, DATA_PORT, byte);
    }
  }
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01}));
  EXPECT_EQ(main_status(machine), 0x80);

  const std::vector<Track> saved = parse_dsk(test::read_file_bytes(disk_path)).value();
  ASSERT_EQ(saved.size(), 42u);
  const Track& track = saved[4];
  EXPECT_EQ(track.size_code, 1);
  ASSERT_EQ(track.sectors.size(), 4u);
  std::vector<uint8_t> ids;
  for (const Sector& sector : track.sectors) {
    ids.push_back(sector.id);
    EXPECT_EQ(sector.data, std::vector<uint8_t>(256, 0x33));
  }
  EXPECT_EQ(ids, (std::vector<uint8_t>{0x01, 0x03, 0x02, 0x04}));
  EXPECT_EQ(saved[3].sectors.size(), 9u);  // its neighbours keep their sectors

  // The new sectors read back.
  send_command(machine, {0x46, 0x00, 0x04, 0x00, 0x01, 0x01, 0x04, 0x2A, 0xFF});
  EXPECT_EQ(read_while(machine, 0xF0), std::vector<uint8_t>(1024, 0x33));
  EXPECT_EQ(read_result(machine), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x04, 0x00, 0x05, 0x01}));
}

}  // namespace
}  // namespace corvina
