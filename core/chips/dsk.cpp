/*
 * Turns DSK file bytes into tracks of sectors and back. parse_dsk checks the signature and the
 * header's track and side counts, then calls parse_standard (one block size from the header) or
 * parse_extended (a block size per track and side from a table). Both cut each block out of the
 * file and pass it to parse_track_info, which copies its sectors. serialize_dsk first refuses any
 * image the standard layout cannot describe, then writes one equal-sized block per track and side;
 * dsk_file_bytes and check_dsk_file_bytes compute and bound that same size.
 */
#include "core/chips/dsk.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "base/check.h"
#include "base/text_format.h"

namespace corvina {
namespace {

constexpr std::string_view STANDARD_SIGNATURE = "MV - CPC";
constexpr std::string_view EXTENDED_SIGNATURE = "EXTENDED";
constexpr std::string_view TRACK_INFO_TEXT = "Track-Info\r\n";
constexpr uint64_t TRACK_COUNT_OFFSET = 48;
constexpr uint64_t SIDE_COUNT_OFFSET = 49;
constexpr uint64_t TRACK_SIZE_OFFSET = 50;
constexpr uint64_t TRACK_SIZE_TABLE_OFFSET = 52;
constexpr uint64_t SECTOR_ENTRY_OFFSET = 24;
constexpr uint64_t SECTOR_ENTRY_BYTES = 8;
constexpr uint64_t MAX_TRACK_BLOCK_BYTES = 0xFFFF;
constexpr uint8_t MAX_SIZE_CODE = 6;

bool starts_with(std::span<const uint8_t> bytes, std::string_view text) {
  return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin(),
                                                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Little-endian: bytes 0x00 0x13 at the offset give 0x1300 = 4864.
uint64_t read_u16(std::span<const uint8_t> bytes, uint64_t offset) {
  return static_cast<uint64_t>(bytes[offset]) | (static_cast<uint64_t>(bytes[offset + 1]) << 8);
}

// The caller must have sized `out` to hold the text at `offset`; nothing here checks it.
void put_text(std::vector<uint8_t>& out, uint64_t offset, std::string_view text) {
  std::memcpy(out.data() + offset, text.data(), text.size());
}

// A block that claims a place the header's track and side counts do not
// have would make the writer size its output by that claim.
Result<void> check_in_table(const Track& track, uint64_t block, uint64_t track_count, uint64_t sides) {
  // Runs after number_empty_block, so a block without sectors always passes, because it has just
  // been given its own place.
  if (track.track_number < track_count && track.side < sides) return {};
  return make_error(format("Corrupt DSK: track {} side {} at offset 0x{:X} is outside the header's {} tracks and {} sides",
                           track.track_number, track.side, block, track_count, sides));
}

// A block without sectors is only a place holder: it stands for the track
// and side of its place in the file, whatever its header says. Files written
// by an older writer hold such blocks numbered track 0 side 0.
void number_empty_block(Track& track, uint64_t t, uint64_t s) {
  if (!track.sectors.empty()) return;
  track.track_number = static_cast<uint8_t>(t);
  track.side = static_cast<uint8_t>(s);
}

Result<std::vector<Track>> parse_standard(std::span<const uint8_t> bytes, uint64_t track_count, uint64_t sides) {
  // The size at offsets 50-51 covers a whole block: the Track-Info header plus every sector's
  // data.
  const uint64_t track_size = read_u16(bytes, TRACK_SIZE_OFFSET);
  if (track_size == 0) return make_error("Zero track size in DSK header");
  // Smaller blocks would overlap each other's Track-Info headers, and each
  // of thousands of them could claim the same sector data again.
  if (track_size < TRACK_INFO_BYTES && track_count != 0) {
    return make_error(format("Corrupt DSK: track size {} is smaller than a Track-Info header", track_size));
  }
  std::vector<Track> tracks;
  for (uint64_t t = 0; t < track_count; ++t) {
    for (uint64_t s = 0; s < sides; ++s) {
      // Blocks are stored track by track with the sides interleaved: with 2 sides and a size of
      // 4864, track 3 side 1 starts at 256 + 7 x 4864 = 34,304.
      const uint64_t block = DSK_HEADER_BYTES + (t * sides + s) * track_size;
      // A file cut short ends the image with the tracks read so far; this counts as success, not
      // as an error.
      if (block >= bytes.size() || bytes.size() - block < TRACK_INFO_BYTES) return tracks;
      // Clamping to the block's end keeps sectors from reading their data out of the next block.
      const uint64_t block_end = std::min<uint64_t>(bytes.size(), block + track_size);
      Track track = parse_track_info(block, block + TRACK_INFO_BYTES, bytes.first(block_end), false);
      number_empty_block(track, t, s);
      Result<void> placed = check_in_table(track, block, track_count, sides);
      if (!placed.ok()) return placed.error();
      tracks.push_back(std::move(track));
    }
  }
  return tracks;
}

Result<std::vector<Track>> parse_extended(std::span<const uint8_t> bytes, uint64_t track_count, uint64_t sides) {
  std::vector<Track> tracks;
  uint64_t position = DSK_HEADER_BYTES;
  for (uint64_t t = 0; t < track_count; ++t) {
    for (uint64_t s = 0; s < sides; ++s) {
      // The size table ends with the 256-byte header; past it lie the track
      // blocks, not sizes.
      const uint64_t table_offset = TRACK_SIZE_TABLE_OFFSET + t * sides + s;
      // With 2 sides, track 102 side 0 would read offset 52 + 204 = 256, the first byte of the
      // track blocks, so it is refused.
      if (table_offset >= bytes.size() || table_offset >= DSK_HEADER_BYTES) {
        return make_error(format("Corrupt DSK: out-of-bounds read at offset 0x{:X}", table_offset));
      }
      const uint64_t high_byte = bytes[table_offset];
      // The position does not advance, because an unformatted track takes no bytes in the file.
      if (high_byte == 0) continue;  // an unformatted track: no block at all
      // A block header that the file cuts short ends this track's sides; the
      // position no longer moves, so no later block can be read either.
      if (position >= bytes.size() || bytes.size() - position < TRACK_INFO_BYTES) break;
      // The table byte counts 256-byte units: 0x13 makes a block of 4864 bytes.
      const uint64_t block_end = std::min<uint64_t>(bytes.size(), position + high_byte * 256);
      Track track = parse_track_info(position, position + TRACK_INFO_BYTES, bytes.first(block_end), true);
      number_empty_block(track, t, s);
      Result<void> placed = check_in_table(track, position, track_count, sides);
      if (!placed.ok()) return placed.error();
      tracks.push_back(std::move(track));
      position += high_byte * 256;
    }
  }
  return tracks;
}

}  // namespace

// Code 2 gives 512 bytes; code 9 is clamped to 6, giving 8192.
uint64_t sector_bytes_of_code(uint8_t n) { return uint64_t{128} << std::min(n, MAX_SIZE_CODE); }

uint8_t size_code_of(uint64_t size) {
  uint8_t n = 0;
  while (n < MAX_SIZE_CODE && sector_bytes_of_code(n) < size) ++n;
  return n;
}

Track parse_track_info(uint64_t block, uint64_t data_start, std::span<const uint8_t> bytes, bool extended) {
  CHECK(block <= bytes.size() && bytes.size() - block >= TRACK_INFO_BYTES);
  const std::span<const uint8_t> header = bytes.subspan(block, TRACK_INFO_BYTES);
  Track track;
  track.track_number = header[16];
  track.side = header[17];
  track.size_code = header[20];
  // An entry count above 29 would index past the 256-byte header, since each entry takes 8 bytes
  // starting at offset 24.
  const uint64_t count = std::min<uint64_t>(header[21], MAX_SECTOR_ENTRIES);
  uint64_t position = data_start;
  for (uint64_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> entry = header.subspan(SECTOR_ENTRY_OFFSET + i * SECTOR_ENTRY_BYTES, SECTOR_ENTRY_BYTES);
    uint64_t size = sector_bytes_of_code(entry[3]);
    if (extended) {
      // A nonzero stored length overrides the size given by N, so an extended sector may be any
      // length.
      const uint64_t stored_length = read_u16(entry, 6);
      if (stored_length != 0) size = stored_length;
    }
    // The first sector that does not fit in the span stops the loop, so no later sector is read
    // from a shifted position.
    if (position > bytes.size() || bytes.size() - position < size) break;
    Sector sector;
    sector.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                       bytes.begin() + static_cast<std::ptrdiff_t>(position + size));
    sector.size = size;
    sector.id = entry[2];
    // Only ST2 bit 6 is kept; the other status bits are dropped.
    sector.deleted = (entry[5] & SECTOR_ST2_DELETED) != 0 ? 1 : 0;
    track.sectors.push_back(std::move(sector));
    position += size;
  }
  return track;
}

Result<std::vector<Track>> parse_dsk(std::span<const uint8_t> bytes) {
  if (bytes.size() < DSK_HEADER_BYTES) return make_error("DSK file too short");
  const bool extended = starts_with(bytes, EXTENDED_SIGNATURE);
  if (!extended && !starts_with(bytes, STANDARD_SIGNATURE)) {
    return make_error("Unrecognized DSK format (invalid signature)");
  }
  const uint64_t track_count = bytes[TRACK_COUNT_OFFSET];
  // A side count of 0 is read as 1, so a single-sided image with a zero byte still yields its
  // tracks.
  const uint64_t sides = std::max<uint64_t>(bytes[SIDE_COUNT_OFFSET], 1);
  return extended ? parse_extended(bytes, track_count, sides) : parse_standard(bytes, track_count, sides);
}

Result<std::vector<uint8_t>> serialize_dsk(const std::vector<Track>& tracks) {
  uint64_t track_count = 0;
  uint64_t side_count = 1;
  uint64_t largest_data = 0;
  std::set<std::pair<uint8_t, uint8_t>> seen;
  for (const Track& track : tracks) {
    // The counts at offsets 48 and 49 are single bytes.
    if (track.track_number == 0xFF || track.side == 0xFF) {
      return make_error(format("Track {} side {} cannot be stored in a standard DSK", track.track_number, track.side));
    }
    // Only the first track of a number and side would be written.
    if (!seen.insert({track.track_number, track.side}).second) {
      return make_error(format("Track {} side {} appears twice; a standard DSK holds it once", track.track_number,
                               track.side));
    }
    // A reader takes only the entries the Track-Info header has room for.
    if (track.sectors.size() > MAX_SECTOR_ENTRIES) {
      return make_error(format("Track {} has {} sectors; a standard DSK holds at most {}", track.track_number,
                               track.sectors.size(), MAX_SECTOR_ENTRIES));
    }
    uint64_t data = 0;
    for (const Sector& sector : track.sectors) {
      // The file gives each sector's size only as its N.
      if (sector.data.size() != sector_bytes_of_code(size_code_of(sector.data.size()))) {
        return make_error(format("Track {} has a {}-byte sector; a standard DSK holds 128 << N bytes",
                                 track.track_number, sector.data.size()));
      }
      data += sector.data.size();
    }
    // The block size is stored in two bytes at offsets 50-51, so a block must fit in 65,535 bytes.
    if (TRACK_INFO_BYTES + data > MAX_TRACK_BLOCK_BYTES) {
      return make_error(format("Track {} needs {} bytes; a standard DSK track holds at most {}", track.track_number,
                               TRACK_INFO_BYTES + data, MAX_TRACK_BLOCK_BYTES));
    }
    // The counts come from the highest numbers, not from how many tracks there are: a lone track 5
    // still makes six tracks' worth of blocks.
    track_count = std::max<uint64_t>(track_count, uint64_t{track.track_number} + 1);
    side_count = std::max<uint64_t>(side_count, uint64_t{track.side} + 1);
    largest_data = std::max(largest_data, data);
  }
  Result<void> fits = check_dsk_file_bytes(tracks);
  if (!fits.ok()) return fits.error();
  // Every block is as large as the fullest track; smaller tracks leave zero bytes at their ends.
  const uint64_t track_size = TRACK_INFO_BYTES + largest_data;
  // For format_blank_disk: data 9 x 512 = 4608, track size 4864, file 256 + 40 x 1 x 4864 =
  // 194,816 bytes.
  const uint64_t file_bytes = DSK_HEADER_BYTES + track_count * side_count * track_size;

  // A zero-filled buffer leaves each ST1 byte, each gap and every unused entry as zero.
  std::vector<uint8_t> out(file_bytes, 0);
  put_text(out, 0, STANDARD_SIGNATURE);
  out[TRACK_COUNT_OFFSET] = static_cast<uint8_t>(track_count);
  out[SIDE_COUNT_OFFSET] = static_cast<uint8_t>(side_count);
  out[TRACK_SIZE_OFFSET] = static_cast<uint8_t>(track_size & 0xFF);
  out[TRACK_SIZE_OFFSET + 1] = static_cast<uint8_t>(track_size >> 8);
  for (uint64_t t = 0; t < track_count; ++t) {
    for (uint64_t s = 0; s < side_count; ++s) {
      const uint64_t block = DSK_HEADER_BYTES + (t * side_count + s) * track_size;
      put_text(out, block, TRACK_INFO_TEXT);
      // A filler block for a missing pair carries its own numbers too, so a
      // reader never sees it as a second track 0 side 0.
      out[block + 16] = static_cast<uint8_t>(t);
      out[block + 17] = static_cast<uint8_t>(s);
      // A linear search for each block; a miss leaves a filler block holding only its text and
      // numbers.
      const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const Track& track) {
        return track.track_number == t && track.side == s;
      });
      if (found == tracks.end()) continue;
      // The track's stored N is written as read, while each sector's own N is derived from its
      // size.
      out[block + 20] = found->size_code;
      out[block + 21] = static_cast<uint8_t>(found->sectors.size());
      uint64_t position = block + TRACK_INFO_BYTES;
      for (uint64_t i = 0; i < found->sectors.size(); ++i) {
        const Sector& sector = found->sectors[i];
        const uint64_t entry = block + SECTOR_ENTRY_OFFSET + i * SECTOR_ENTRY_BYTES;
        // C and H come from the block's place in the file, not from any value stored on the
        // sector.
        out[entry + 0] = static_cast<uint8_t>(t);
        out[entry + 1] = static_cast<uint8_t>(s);
        out[entry + 2] = sector.id;
        out[entry + 3] = size_code_of(sector.data.size());
        out[entry + 5] = sector.deleted ? SECTOR_ST2_DELETED : 0;
        std::copy(sector.data.begin(), sector.data.end(), out.begin() + static_cast<std::ptrdiff_t>(position));
        position += sector.data.size();
      }
    }
  }
  return out;
}

// Uses the same layout as serialize_dsk but refuses nothing, so it can bound an image before the
// serializer's checks run.
uint64_t dsk_file_bytes(const std::vector<Track>& tracks) {
  uint64_t track_count = 0;
  uint64_t side_count = 1;
  uint64_t largest_data = 0;
  for (const Track& track : tracks) {
    uint64_t data = 0;
    for (const Sector& sector : track.sectors) data += sector.data.size();
    track_count = std::max<uint64_t>(track_count, uint64_t{track.track_number} + 1);
    side_count = std::max<uint64_t>(side_count, uint64_t{track.side} + 1);
    largest_data = std::max(largest_data, data);
  }
  return DSK_HEADER_BYTES + track_count * side_count * (TRACK_INFO_BYTES + largest_data);
}

Result<void> check_dsk_file_bytes(const std::vector<Track>& tracks) {
  // Sparse track numbers multiply: tracks 0 and 200 on sides 0 and 200 would
  // make a file of 40,000 blocks. Nothing larger than the reader accepts is
  // kept or written.
  const uint64_t file_bytes = dsk_file_bytes(tracks);
  if (file_bytes <= MAX_DSK_FILE_BYTES) return {};
  return make_error(
      format("the image would need {} bytes as a DSK file; at most {} are written", file_bytes, MAX_DSK_FILE_BYTES));
}

// Single-sided, because every track keeps side 0 from Track's default.
std::vector<Track> format_blank_disk() {
  constexpr uint8_t BLANK_TRACKS = 40;
  constexpr uint8_t FIRST_ID = 0xC1;
  constexpr uint8_t SECTORS_PER_TRACK = 9;
  constexpr uint64_t SECTOR_BYTES = 512;
  constexpr uint8_t FILLER = 0xE5;
  std::vector<Track> tracks;
  for (uint8_t t = 0; t < BLANK_TRACKS; ++t) {
    Track track;
    track.track_number = t;
    track.size_code = 2;
    for (uint8_t i = 0; i < SECTORS_PER_TRACK; ++i) {
      track.sectors.push_back(Sector{std::vector<uint8_t>(SECTOR_BYTES, FILLER), SECTOR_BYTES, 0,
                                     static_cast<uint8_t>(FIRST_ID + i)});
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

}  // namespace corvina
