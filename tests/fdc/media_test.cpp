// Inserting, ejecting and creating disks, with their log lines, and the
// write-back's file handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/dsk.h"
#include "core/machine/machine.h"
#include "core/media/disk_media.h"
#include "dsk_image.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// Builds a machine whose configuration names `dir` as the disk directory, so the inserts below can
// pass a bare file name; `drive_b` decides whether the second drive accepts disks at all.
Machine machine_with_disk_dir(const std::filesystem::path& dir, bool drive_b) {
  Config config;
  config.file.dsk_path = dir.string();
  config.drives.drive_b = drive_b;
  return build_machine_from_config(config);
}

TEST(DiskMedia, InsertResolvesInTheDiskDirectoryAndLogs) {
  CORVINA_REQUIRE_TESTDATA(source, "media/empty.dsk");
  test::TempDir dir;
  std::filesystem::copy_file(source, dir.path() / "empty.dsk");
  Machine machine = machine_with_disk_dir(dir.path(), true);
  (void)take_log_messages();
  // The full path the bare name should resolve to, which both the log lines and each drive's
  // stored path must carry.
  const std::string path = (dir.path() / "empty.dsk").string();

  ASSERT_TRUE(insert_disk_a(machine, "empty.dsk").ok());
  ASSERT_TRUE(insert_disk_b(machine, "empty.dsk").ok());
  // One log line per drive, in the order of the inserts, each naming the resolved path rather than
  // the name passed in.
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"Floppy DSK Loaded on drive A: " + path,
                                                           "Floppy DSK Loaded on drive B: " + path}));
  machine.fdc.with([&](const Fdc& fdc) {
    for (const Drive* drive : {&fdc.drive_a, &fdc.drive_b}) {
      EXPECT_EQ(drive->path, path);
      EXPECT_EQ(drive->inserted, 1);
      ASSERT_TRUE(drive->tracks.has_value());
      // Both drives load the same file independently, and each holds all 42 tracks of this image.
      EXPECT_EQ(drive->tracks->size(), 42u);
    }
  });
}

TEST(DiskMedia, FailedInsertKeepsTheOldDiskAndCommandState) {
  CORVINA_REQUIRE_TESTDATA(source, "media/empty.dsk");
  test::TempDir dir;
  std::filesystem::copy_file(source, dir.path() / "good.dsk");
  { std::ofstream(dir.path() / "bad.dsk") << "not a disk"; }
  Machine machine = machine_with_disk_dir(dir.path(), false);
  ASSERT_TRUE(insert_disk_a(machine, "good.dsk").ok());
  // Leaves state that a reset would clear: the head on cylinder 9 and the first byte of a READ
  // DATA command collected. The checks after each failed insert show that neither the head nor the
  // pending command is touched.
  machine.fdc.with([](Fdc& fdc) {
    fdc.drive_a.cylinder = 9;
    fdc_write_data(fdc, 0x46);  // a command half collected
  });
  (void)take_log_messages();
  struct Case {
    const char* name;
    std::string error;
  };
  // Two ways to fail: a file too short to be a DSK, and a name that does not exist in the disk
  // directory. Each error comes back in the Result without being logged.
  const std::vector<Case> cases = {
      {"bad.dsk", "DSK file too short"},
      {"missing.dsk", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<void> inserted = insert_disk_a(machine, c.name);
    ASSERT_FALSE(inserted.ok());
    EXPECT_EQ(inserted.error().message, c.error);
    machine.fdc.with([&](const Fdc& fdc) {
      EXPECT_EQ(fdc.drive_a.path, (dir.path() / "good.dsk").string());
      EXPECT_EQ(fdc.drive_a.cylinder, 9);
      EXPECT_EQ(fdc.command.size(), 1u);
    });
  }
  EXPECT_TRUE(take_log_messages().empty());  // the caller reports failures
}

TEST(DiskMedia, DriveBSwitchedOffRefuses) {
  CORVINA_REQUIRE_TESTDATA(source, "media/empty.dsk");
  Machine machine = build_machine_from_config(Config{});
  (void)take_log_messages();
  // The refusal happens whether or not the file exists, because drive B is switched off in a
  // default configuration.
  Result<void> inserted = insert_disk_b(machine, source.string());
  ASSERT_FALSE(inserted.ok());
  EXPECT_EQ(inserted.error().message,
            "Drive B is not enabled in the configuration (config.toml: [drives] drive_b = true)");
  // Fills drive B by hand to show that a refused eject also leaves its path and inserted flag
  // alone.
  machine.fdc.with([](Fdc& fdc) {
    fdc.drive_b.path = "kept.dsk";
    fdc.drive_b.inserted = 1;
    fdc.drive_b.tracks.emplace();
    eject_disk_b(fdc);
    EXPECT_EQ(fdc.drive_b.path, "kept.dsk");
    EXPECT_EQ(fdc.drive_b.inserted, 1);
  });
  // Across the refused insert and the refused eject, exactly one line is logged, and it is shorter
  // than the returned error message.
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"Drive B is not enabled in the configuration (config.toml)"}));
}

TEST(DiskMedia, EjectEmptiesTheDriveAndResetsTheController) {
  CORVINA_REQUIRE_TESTDATA(source, "media/empty.dsk");
  Config config;
  config.drives.drive_b = true;
  Machine machine = build_machine_from_config(config);
  ASSERT_TRUE(insert_disk_a(machine, source.string()).ok());
  ASSERT_TRUE(insert_disk_b(machine, source.string()).ok());
  (void)take_log_messages();
  machine.fdc.with([](Fdc& fdc) {
    // Starts a command so the eject can be seen to empty the collected command bytes as well as
    // the drive.
    fdc_write_data(fdc, 0x46);
    eject_disk_a(fdc);
    EXPECT_FALSE(fdc.drive_a.tracks.has_value());
    EXPECT_EQ(fdc.drive_a.inserted, 0);
    // An ejected drive reports its path as the text "None", not as an empty string.
    EXPECT_EQ(fdc.drive_a.path, "None");
    EXPECT_TRUE(fdc.command.empty());
    eject_disk_b(fdc);
    EXPECT_FALSE(fdc.drive_b.tracks.has_value());
  });
  EXPECT_EQ(take_log_messages(),
            (std::vector<std::string>{"Floppy DSK Ejected from drive A", "Floppy DSK Ejected from drive B"}));
}

TEST(DiskMedia, CreateBlankDiskWritesAndInserts) {
  test::TempDir dir;
  Machine machine = machine_with_disk_dir(dir.path() / "disks", true);
  (void)take_log_messages();
  struct Case {
    const char* name;
    bool drive_b;
  };
  for (const Case& c : {Case{"new_a.dsk", false}, Case{"new_b.dsk", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(create_blank_disk(machine, c.name, c.drive_b).ok());
    const std::filesystem::path path = dir.path() / "disks" / c.name;
    const std::vector<uint8_t> bytes = test::read_file_bytes(path);
    // The new file holds exactly the serialized blank format, and the drive that received it holds
    // 40 tracks.
    EXPECT_EQ(bytes, serialize_dsk(format_blank_disk()).value());
    machine.fdc.with([&](const Fdc& fdc) {
      const Drive& drive = c.drive_b ? fdc.drive_b : fdc.drive_a;
      EXPECT_EQ(drive.path, path.string());
      EXPECT_EQ(drive.tracks->size(), 40u);
    });
  }
  // One log line per created disk.
  EXPECT_EQ(take_log_messages().size(), 2u);
  // An existing disk is never overwritten by a blank one.
  Result<void> again = create_blank_disk(machine, "new_a.dsk", false);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, "File already exists: " + (dir.path() / "disks" / "new_a.dsk").string());
}

// The write-back replaces the file a symbolic link points to, keeps the
// link and the file's permissions, and leaves no temporary file behind.
TEST(DiskMedia, WriteBackReplacesTheFileBehindALink) {
  test::TempDir dir;
  Machine machine = build_machine_from_config(Config{});
  const std::filesystem::path real = dir.path() / "real.dsk";
  const std::filesystem::path link = dir.path() / "link.dsk";
  // An absolute path is used as it stands, without the disk directory; a default machine has none
  // configured.
  ASSERT_TRUE(create_blank_disk(machine, real.string(), false).ok());
  // Sets read-write for the owner and read for the group, a mode the check below expects to
  // survive the write-back.
  std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(insert_disk_a(machine, link.string()).ok());
  // WRITE DATA of sector C1 on track 0, then its 512 bytes. The checks below read the file without
  // collecting any result bytes, so the write-back is already done once the last data byte is in.
  machine.fdc.with([](Fdc& fdc) {
    for (uint8_t b : {0x45, 0x00, 0x00, 0x00, 0xC1, 0x02, 0xC1, 0x2A, 0xFF}) fdc_write_data(fdc, b);
    for (int i = 0; i < 512; ++i) fdc_write_data(fdc, 0x12);
  });
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  const std::vector<Track> saved = parse_dsk(test::read_file_bytes(real)).value();
  EXPECT_EQ(saved[0].sectors[0].data, std::vector<uint8_t>(512, 0x12));
  EXPECT_EQ(std::filesystem::status(real).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  // Only real.dsk and link.dsk remain in the directory, so the write-back left no temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
  (void)take_log_messages();
}

}  // namespace
}  // namespace corvina
