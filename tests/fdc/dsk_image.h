// Small helpers shared by the disk tests: hand-made DSK files and a unique
// temporary directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.h"

namespace corvina::test {

// One sector entry of a hand-made Track-Info block.
struct SectorSpec {
  uint8_t id = 0xC1;
  uint8_t n = 2;
  uint8_t st2 = 0;
  uint16_t stored_length = 0;  // extended layout only; 0: from N
  uint8_t fill = 0;
};

struct TrackSpec {
  uint8_t track = 0;
  uint8_t side = 0;
  uint8_t n = 2;
  std::vector<SectorSpec> sectors;
  uint8_t declared_count = 0xFF;  // byte 21; 0xFF: the number of sectors
};

// A Track-Info block followed by the sectors' data (no padding).
inline std::vector<uint8_t> track_block(const TrackSpec& spec, bool extended) {
  std::vector<uint8_t> block(256, 0);
  const std::string text = "Track-Info\r\n";
  std::copy(text.begin(), text.end(), block.begin());
  block[16] = spec.track;
  block[17] = spec.side;
  block[20] = spec.n;
  block[21] = spec.declared_count == 0xFF ? static_cast<uint8_t>(spec.sectors.size()) : spec.declared_count;
  for (size_t i = 0; i < spec.sectors.size(); ++i) {
    const SectorSpec& s = spec.sectors[i];
    uint64_t size = uint64_t{128} << (s.n > 6 ? 6 : s.n);
    if (extended && s.stored_length != 0) size = s.stored_length;
    if (i < 29) {
      uint8_t* entry = block.data() + 24 + 8 * i;
      entry[0] = spec.track;
      entry[1] = spec.side;
      entry[2] = s.id;
      entry[3] = s.n;
      entry[5] = s.st2;
      entry[6] = static_cast<uint8_t>(s.stored_length & 0xFF);
      entry[7] = static_cast<uint8_t>(s.stored_length >> 8);
    }
    block.insert(block.end(), size, s.fill);
  }
  return block;
}

inline std::vector<uint8_t> disk_header(bool extended, uint8_t tracks, uint8_t sides, uint16_t track_size) {
  std::vector<uint8_t> header(256, 0);
  const std::string text = extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n" : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
  std::copy(text.begin(), text.end(), header.begin());
  header[48] = tracks;
  header[49] = sides;
  header[50] = static_cast<uint8_t>(track_size & 0xFF);
  header[51] = static_cast<uint8_t>(track_size >> 8);
  return header;
}

// A standard DSK: every block padded to `track_size`.
inline std::vector<uint8_t> standard_dsk(const std::vector<TrackSpec>& tracks, uint8_t track_count, uint8_t sides,
                                         uint16_t track_size) {
  std::vector<uint8_t> file = disk_header(false, track_count, sides, track_size);
  for (const TrackSpec& spec : tracks) {
    std::vector<uint8_t> block = track_block(spec, false);
    block.resize(track_size, 0);
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

// An extended DSK: `high_bytes` is the size table (one per track and side);
// blocks are padded to their table size, a 0 entry takes no block.
inline std::vector<uint8_t> extended_dsk(const std::vector<TrackSpec>& tracks, uint8_t track_count, uint8_t sides,
                                         const std::vector<uint8_t>& high_bytes) {
  std::vector<uint8_t> file = disk_header(true, track_count, sides, 0);
  std::copy(high_bytes.begin(), high_bytes.end(), file.begin() + 52);
  size_t next = 0;
  for (uint8_t high : high_bytes) {
    if (high == 0) continue;
    std::vector<uint8_t> block = track_block(tracks.at(next++), true);
    block.resize(size_t{high} * 256, 0);
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

}  // namespace corvina::test
