// The controller's corner cases, one small hand-made disk per case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/fdc.h"
#include "dsk_image.h"

namespace corvina {
namespace {

// Builds a sector whose `size` field and data length agree, all bytes equal to `fill`; the brace
// order is data, size, deleted mark, id.
Sector make_sector(uint8_t id, uint8_t fill, uint8_t deleted = 0, uint64_t size = 512) {
  return Sector{std::vector<uint8_t>(size, fill), size, deleted, id};
}

// Drive A holds one track 0 of sectors C1-C9 (each filled with its id's low
// nibble) and, when given, `extra` as track 1.
Fdc fdc_with_disk(std::vector<Sector> extra = {}) {
  Fdc fdc;
  Track track0;
  // Each sector's fill is its id's low nibble, so C1 through C9 hold 1 through 9 and a read's
  // first byte tells which sector came out.
  for (uint8_t id = 0xC1; id <= 0xC9; ++id) track0.sectors.push_back(make_sector(id, id & 0x0F));
  track0.size_code = 2;
  fdc.drive_a.tracks = std::vector<Track>{track0};
  // The extra sectors become track 1, side 0, size code 2, whatever their own sizes are.
  if (!extra.empty()) fdc.drive_a.tracks->push_back(Track{extra, 1, 0, 2});
  fdc.drive_a.inserted = 1;
  return fdc;
}

void send(Fdc& fdc, const std::vector<uint8_t>& bytes) {
  // Bytes go to the data register one at a time, as the CPU would write them, so a command runs as
  // soon as its last parameter arrives.
  for (uint8_t byte : bytes) fdc_write_data(fdc, byte);
}

std::vector<uint8_t> drain(Fdc& fdc, FdcPhase phase) {
  std::vector<uint8_t> bytes;
  while (fdc.phase == phase && bytes.size() < 100'000) bytes.push_back(fdc_read_data(fdc));
  return bytes;
}

// One read command: `track1` is the optional track 1, `data_bytes` the count offered during
// execution, and `result` the seven result bytes ST0, ST1, ST2, C, H, R, N.
struct ReadCase {
  const char* name;
  std::vector<Sector> track1;
  std::vector<uint8_t> command;
  size_t data_bytes;
  std::vector<uint8_t> result;
};

// Example: 0x46 from R C1 to EOT C9 with N 2 gives nine sectors of 128 << 2 = 512 bytes, so 4,608
// bytes, and the result's R is EOT + 1 = 0xCA.
TEST(FdcCommands, ReadDataCases) {
  const std::vector<Sector> with_deleted = {make_sector(0x01, 1), make_sector(0x02, 2, 1), make_sector(0x03, 3)};
  const std::vector<ReadCase> cases = {
      {"MF set (0x46)", {}, {0x46, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC9, 0x2A, 0xFF}, 4608,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x02}},
      {"MT and MF set (0xC6)", {}, {0xC6, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC9, 0x2A, 0xFF}, 4608,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0xCA, 0x02}},
      {"EOT below R", {}, {0x46, 0x00, 0x00, 0x00, 0xC5, 0x02, 0xC4, 0x2A, 0xFF}, 0,
       {0x40, 0x04, 0x00, 0x00, 0x00, 0xC5, 0x02}},
      {"no such track", {}, {0x46, 0x00, 0x07, 0x00, 0xC1, 0x02, 0xC1, 0x2A, 0xFF}, 0,
       {0x40, 0x04, 0x00, 0x07, 0x00, 0xC1, 0x02}},
      {"head bit 1 of H ignored", {}, {0x46, 0x00, 0x00, 0x02, 0xC1, 0x02, 0xC1, 0x2A, 0xFF}, 512,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0xC2, 0x02}},
      {"SK clear stops after a deleted sector", with_deleted, {0x46, 0x00, 0x01, 0x00, 0x01, 0x02, 0x03, 0x2A, 0xFF},
       1024, {0x00, 0x00, 0x40, 0x01, 0x00, 0x03, 0x02}},
      {"SK set skips the deleted sector", with_deleted, {0x66, 0x00, 0x01, 0x00, 0x01, 0x02, 0x03, 0x2A, 0xFF}, 1024,
       {0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x02}},
      {"READ DELETED DATA of the deleted sector", with_deleted,
       {0x4C, 0x00, 0x01, 0x00, 0x02, 0x02, 0x02, 0x2A, 0xFF}, 512, {0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x02}},
      {"READ DELETED DATA, SK set, nothing deleted in range", with_deleted,
       {0x6C, 0x00, 0x01, 0x00, 0x03, 0x02, 0x03, 0x2A, 0xFF}, 0, {0x40, 0x04, 0x00, 0x01, 0x00, 0x03, 0x02}},
      {"R 0xFF wraps in the result", {make_sector(0xFF, 9)}, {0x46, 0x00, 0x01, 0x00, 0xFF, 0x02, 0xFF, 0x2A, 0xFF},
       512, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh controller so no phase or drive state carries over; an empty `track1`
    // means the disk has no track 1.
    Fdc fdc = fdc_with_disk(c.track1);
    send(fdc, c.command);
    const std::vector<uint8_t> data = drain(fdc, FdcPhase::ExecutionRead);
    EXPECT_EQ(data.size(), c.data_bytes);
    EXPECT_EQ(drain(fdc, FdcPhase::Result), c.result);
    // Once the result bytes are read, the main status must be back to 0x80, ready for the next
    // command.
    EXPECT_EQ(fdc_main_status(fdc), 0x80);
  }
  // Sectors come out in id order whatever the image order.
  Fdc fdc = fdc_with_disk({make_sector(0x03, 3), make_sector(0x01, 1), make_sector(0x02, 2)});
  // Track 1 stores 03, 01, 02 in that order, yet R 01 to EOT 03 must give 3 × 512 = 1,536 bytes
  // with fills 1, 2, 3 at offsets 0, 512 and 1,024.
  send(fdc, {0x46, 0x00, 0x01, 0x00, 0x01, 0x02, 0x03, 0x2A, 0xFF});
  const std::vector<uint8_t> data = drain(fdc, FdcPhase::ExecutionRead);
  ASSERT_EQ(data.size(), 1536u);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[512], 2);
  EXPECT_EQ(data[1024], 3);
}

TEST(FdcCommands, WriteToAMissingSectorTakesTheDataAndFails) {
  Fdc fdc = fdc_with_disk();
  send(fdc, {0x45, 0x00, 0x00, 0x00, 0x42, 0x02, 0x42, 0x2A, 0xFF});
  // Sector 0x42 is not on the track, but the controller still takes the full 512 bytes N 2
  // implies; after 511 it is still in the write phase, and only the 512th byte brings the failing
  // result.
  for (int i = 0; i < 511; ++i) fdc_write_data(fdc, 0xAA);
  EXPECT_EQ(fdc.phase, FdcPhase::ExecutionWrite);
  fdc_write_data(fdc, 0xAA);
  EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x40, 0x04, 0x00, 0x00, 0x00, 0x42, 0x02}));
}

TEST(FdcCommands, WriteDeletedDataMarksTheSector) {
  Fdc fdc = fdc_with_disk();
  // N 1 means 128 << 1 = 256 bytes; C3 is index 2 of track 0, and the write shrinks it from 512 to
  // 256 bytes as well as marking it deleted.
  send(fdc, {0x49, 0x00, 0x00, 0x00, 0xC3, 0x01, 0xC3, 0x2A, 0xFF});  // N 1: 256 bytes
  for (int i = 0; i < 256; ++i) fdc_write_data(fdc, 0x5A);
  EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xC4, 0x01}));
  const Sector& sector = (*fdc.drive_a.tracks)[0].sectors[2];
  EXPECT_EQ(sector.deleted, 1);
  EXPECT_EQ(sector.size, 256u);
  EXPECT_EQ(sector.data, std::vector<uint8_t>(256, 0x5A));
}

TEST(FdcCommands, PhasesIgnoreOutOfTurnAccess) {
  Fdc fdc = fdc_with_disk();
  // A read in the command phase returns 0 and leaves the phase alone.
  EXPECT_EQ(fdc_read_data(fdc), 0);  // nothing to read in the command phase
  EXPECT_EQ(fdc.phase, FdcPhase::Command);
  send(fdc, {0x46, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC1, 0x2A, 0xFF});
  fdc_write_data(fdc, 0x08);  // ignored while data is offered
  // The stray 0x08 would have begun a command, but the 512 bytes of C1 stay queued untouched.
  EXPECT_EQ(fdc.exec_data.size(), 512u);
  (void)drain(fdc, FdcPhase::ExecutionRead);
  ASSERT_EQ(fdc.phase, FdcPhase::Result);
  fdc_write_data(fdc, 0x08);  // ignored while results are offered
  EXPECT_EQ(drain(fdc, FdcPhase::Result).size(), 7u);
  EXPECT_EQ(fdc_main_status(fdc), 0x80);
  // The command buffer is empty, so the next byte written starts a new command.
  EXPECT_TRUE(fdc.command.empty());
}

TEST(FdcCommands, InvalidCodesAnswer0x80) {
  for (uint8_t code : {0x00, 0x01, 0x02, 0x0B, 0x0E, 0x10, 0x1F, 0xFF}) {
    SCOPED_TRACE(int{code});
    Fdc fdc = fdc_with_disk();
    fdc.selected_unit = 1;
    // Each of these codes is rejected on its first byte: status 0xD0 offers a single result byte,
    // 0x80, and no unit is selected.
    fdc_write_data(fdc, code);
    EXPECT_EQ(fdc_main_status(fdc), 0xD0);
    EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x80}));
    EXPECT_EQ(fdc.selected_unit, 1);  // a one-byte command names no unit
  }
}

TEST(FdcCommands, FormatWithNoSectorsNeverCompletes) {
  Fdc fdc = fdc_with_disk();
  // The format parameters are unit 0, N 2, sector count 0, gap 0x2A and filler 0xE5; with a count
  // of 0 the controller never has enough ID fields to finish.
  send(fdc, {0x4D, 0x00, 0x02, 0x00, 0x2A, 0xE5});
  for (int i = 0; i < 100'000; ++i) fdc_write_data(fdc, 0x11);
  EXPECT_EQ(fdc.phase, FdcPhase::ExecutionWrite);
  EXPECT_EQ(fdc_main_status(fdc), 0xB0);
  // Every byte is counted in `exec_position` but not kept in `exec_data`, so an endless format
  // does not grow memory.
  EXPECT_EQ(fdc.exec_position, 100'000u);
  EXPECT_TRUE(fdc.exec_data.empty());  // the bytes are not hoarded
  // Resetting the command state is the only way out here; it returns status to 0x80 and clears
  // `format_mode`.
  fdc_reset_command_state(fdc);
  EXPECT_EQ(fdc_main_status(fdc), 0x80);
  EXPECT_EQ(fdc.format_mode, 0);
}

TEST(FdcCommands, FormatOnAnEmptyDriveMakesADisk) {
  Fdc fdc;
  send(fdc, {0x4D, 0x00, 0x02, 0x01, 0x2A, 0xE5});
  // One ID field, C 0, H 0, R C1, N 2, for the single sector requested; it creates a disk on the
  // empty drive, filled with 0xE5.
  send(fdc, {0x00, 0x00, 0xC1, 0x02});
  EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}));
  ASSERT_TRUE(fdc.drive_a.tracks.has_value());
  EXPECT_EQ(fdc.drive_a.inserted, 1);
  EXPECT_EQ(fdc.drive_a.path, "None");  // never saved
  EXPECT_EQ(fdc.drive_a.tracks->at(0).sectors.at(0).data, std::vector<uint8_t>(512, 0xE5));
}

// `pending_st0` is what a later SENSE INTERRUPT STATUS would report for a seek or recalibrate.
struct DriveBCase {
  const char* name;
  std::vector<uint8_t> command;
  std::vector<uint8_t> result;  // empty: no result phase
  uint8_t pending_st0;
};

TEST(FdcCommands, DriveBSwitchedOff) {
  const std::vector<DriveBCase> cases = {
      {"SENSE DRIVE STATUS", {0x04, 0x01}, {0x08}, 0},
      {"SENSE DRIVE STATUS as unit 3", {0x04, 0x03}, {0x08}, 0},
      {"FORMAT TRACK", {0x4D, 0x01, 0x02, 0x09, 0x2A, 0xE5}, {0x48}, 0},
      {"READ DATA", {0x46, 0x01, 0x03, 0x05, 0xC1, 0x02, 0xC9, 0x2A, 0xFF}, {0x48, 0x01, 0x00, 0x03, 0x01, 0xC1, 0x02}, 0},
      {"WRITE DATA", {0x45, 0x01, 0x03, 0x00, 0xC1, 0x02, 0xC9, 0x2A, 0xFF}, {0x48, 0x01, 0x00, 0x03, 0x00, 0xC1, 0x02}, 0},
      {"READ ID", {0x4A, 0x01}, {0x48, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 0},
      {"RECALIBRATE", {0x07, 0x01}, {}, 0x49},
      {"SEEK", {0x0F, 0x01, 0x09}, {}, 0x49},
  };
  // Drive B is not enabled in these controllers, so units 1 and 3 must answer at once (busy timer
  // 0) without moving drive B's head.
  for (const DriveBCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fdc fdc = fdc_with_disk();
    send(fdc, c.command);
    EXPECT_EQ(fdc.busy_timer, 0u);
    EXPECT_EQ(drain(fdc, FdcPhase::Result), c.result);
    EXPECT_EQ(fdc.pending_st0, c.pending_st0);
    EXPECT_EQ(fdc_main_status(fdc), 0x80);
    EXPECT_EQ(fdc.drive_b.cylinder, 0);
  }
  // Unit 2 is drive A.
  Fdc fdc = fdc_with_disk();
  // Unit 2 selects drive A: the seek moves drive A to cylinder 7 and leaves ST0 0x20 pending.
  send(fdc, {0x0F, 0x02, 0x07});
  EXPECT_EQ(fdc.drive_a.cylinder, 7);
  EXPECT_EQ(fdc.pending_st0, 0x20);
}

TEST(FdcCommands, SeekWithHeadOneReportsIt) {
  Fdc fdc = fdc_with_disk();
  fdc.drive_b_enabled = 1;
  send(fdc, {0x0F, 0x05, 0x03});  // drive B, head 1
  send(fdc, {0x08});
  // ST0 0x25 is 0x20 plus the head bit 0x04 and unit 1 from the seek's 0x05, followed by the
  // cylinder, 3.
  EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x25, 0x03}));
}

TEST(FdcCommands, ReadIdWithoutADiskWaitsTwoRevolutions) {
  Fdc fdc;
  fdc.drive_a.cylinder = 3;
  send(fdc, {0x4A, 0x04});
  // With no disk, READ ID waits 1,600,000, twice the 800,000 one revolution takes in
  // `sector_time`; status is 0x10 while busy and 0xD0 once the timer is cleared.
  EXPECT_EQ(fdc.busy_timer, 1'600'000u);
  EXPECT_EQ(fdc_main_status(fdc), 0x10);
  fdc.busy_timer = 0;
  EXPECT_EQ(fdc_main_status(fdc), 0xD0);
  // The result reports the drive's cylinder, 3, and head 1 from the 0x04 in the unit byte.
  EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x48, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00}));
  EXPECT_EQ(fdc_main_status(fdc), 0x80);
}

TEST(FdcCommands, SectorTimeAndFindTrack) {
  Fdc fdc = fdc_with_disk({make_sector(0x01, 0, 0, 8192), make_sector(0x02, 0, 0, 8192)});
  EXPECT_EQ(sector_time(fdc, 0, 0), 128u * 612u);
  // Track 1's two 8,192-byte sectors share the 800,000 cap, giving 400,000 each; a missing track
  // or an empty controller gets the full 800,000.
  EXPECT_EQ(sector_time(fdc, 1, 0), 400'000u);  // capped at 800,000 per revolution
  EXPECT_EQ(sector_time(fdc, 5, 0), 800'000u);
  EXPECT_EQ(sector_time(Fdc{}, 0, 0), 800'000u);
  const std::vector<Track>& tracks = *fdc.drive_a.tracks;
  // Index 10 on a nine-sector track wraps to index 1, which is C2.
  EXPECT_EQ(find_track(tracks, 0, 0, 10), (SectorAddress{0xC2, 512}));
  EXPECT_EQ(find_track(tracks, 1, 0, 1), (SectorAddress{0x02, 8192}));
  EXPECT_FALSE(find_track(tracks, 0, 1, 0).has_value());
  EXPECT_FALSE(find_track({Track{}}, 0, 0, 0).has_value());
}

TEST(FdcCommands, WriteBackFailureIsLoggedAndTheResultStands) {
  test::TempDir dir;
  (void)take_log_messages();
  Fdc fdc = fdc_with_disk();
  // A path whose parent is a plain file cannot be written.
  const std::filesystem::path blocker = dir.path() / "plain";
  { std::ofstream(blocker) << "x"; }
  // The drive's path lies under a plain file, so saving the disk after the write must fail.
  fdc.drive_a.path = (blocker / "disk.dsk").string();
  send(fdc, {0x45, 0x00, 0x00, 0x00, 0xC1, 0x00, 0xC1, 0x2A, 0xFF});
  for (int i = 0; i < 128; ++i) fdc_write_data(fdc, 0x77);
  EXPECT_EQ(drain(fdc, FdcPhase::Result), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0xC2, 0x00}));
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 1u);
  // `rfind(..., 0) == 0` checks that the single message starts with the error prefix; the earlier
  // `take_log_messages` call cleared older messages so the count of 1 holds.
  EXPECT_EQ(log[0].rfind("Error writing '" + fdc.drive_a.path + "': ", 0), 0u) << log[0];
  // The write still succeeds in memory: N 0 makes the sector 128 bytes of 0x77 even though the
  // file was not saved.
  EXPECT_EQ((*fdc.drive_a.tracks)[0].sectors[0].data, std::vector<uint8_t>(128, 0x77));
}

}  // namespace
}  // namespace corvina
