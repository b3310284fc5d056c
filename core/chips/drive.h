// The CPC 6128's floppy drives as the controller sees them: an optional disk
// image held whole in memory as tracks of sectors, and the head position.
//
// The image comes from a DSK file (standard "MV - CPC" or "EXTENDED") and is
// written back over that file, always as a standard DSK, after every
// completed write or format; the new file is written beside the old one and
// renamed over it, so a failed write never leaves a damaged disk. Not modelled: drive mechanics (step rates, index
// pulses, write protection) and sector IDs' C, H and N as stored in the file
// (the writer derives them from the track).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace corvina {

struct Sector {
  std::vector<uint8_t> data;
  uint64_t size = 0;    // equal to data.size()
  uint8_t deleted = 0;  // 1 for a deleted-data address mark (ST2 bit 6 in the file)
  uint8_t id = 0;       // R

  friend bool operator==(const Sector&, const Sector&) = default;
};

struct Track {
  std::vector<Sector> sectors;  // in image order
  uint8_t track_number = 0;
  uint8_t side = 0;
  uint8_t size_code = 0;  // N of the Track-Info block

  friend bool operator==(const Track&, const Track&) = default;
};

// The text `path` holds while no file backs the drive.
inline constexpr const char* NO_DISK_PATH = "None";
inline constexpr uint8_t POWER_ON_SECTOR_ID = 0xC1;  // first sector of a data-format disk

struct Drive {
  std::string path = NO_DISK_PATH;          // file the image came from
  std::optional<std::vector<Track>> tracks;  // absent: no disk in the drive
  uint8_t inserted = 0;                      // a disk is in the drive
  uint8_t cylinder = 0;
  uint8_t sector_id = POWER_ON_SECTOR_ID;    // R of the last addressed sector
  uint8_t head = 0;                          // side 0 or 1
};

// Reads the DSK file at `path` into the drive; on any failure the drive keeps
// its old disk and the error text says why.
Result<void> load_dsk_file(Drive& drive, const std::string& path);

// Disk images are written whole through a temporary file, so a failed write
// never leaves a half-written image; a missing folder for a new blank disk is
// created first.
Result<void> write_disk_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace corvina
