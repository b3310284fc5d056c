// What the ROM installer fetches and what it reports back: the two zip
// archives (the system ROM set, required, and the diagnostic ROM, optional)
// with the members taken out of each, and the record of each file written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvina {

struct RomArchiveEntry {
  std::string member_name;  // inside the archive, matched exactly (case included)
  std::string file_name;    // written in the ROM directory
  // The fewest bytes the ROM loader needs from this file: a shorter member
  // (half an image, an empty file, an error page packed by mistake) would
  // install a ROM set that cannot start, so it fails the whole archive.
  size_t min_bytes = 0;
};

struct RomArchive {
  std::string url;  // HTTPS address of the zip archive
  std::vector<RomArchiveEntry> entries;  // taken out in this order
};

// The CPC 6128 system ROMs: "CPC6128.ROM" is the 32 KB image of the operating
// system followed by BASIC, which the ROM loader takes as one file, so no
// separate BASIC file is written; "CPCADOS.ROM" is the 16 KB AMSDOS ROM. A
// failure ends the installation.
RomArchive main_rom_archive();

// The 16 KB diagnostic ROM for upper slot 15. A failure is reported and
// skipped.
RomArchive diagnostic_rom_archive();

struct InstalledRom {
  std::string file_name;
  bool had_previous = false;    // a file of that name could be read before it was replaced
  uint32_t previous_crc32 = 0;  // meaningful only when had_previous
  uint64_t size = 0;            // bytes written
  uint32_t crc32 = 0;           // of the bytes written

  friend bool operator==(const InstalledRom&, const InstalledRom&) = default;
};

}  // namespace corvina
