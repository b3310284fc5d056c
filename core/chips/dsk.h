// The DSK disk image file format: the standard "MV - CPC" layout (every track
// block the same size) and the "EXTENDED" layout (a table of block sizes, one
// per track and side), read into tracks of sectors; and the standard layout
// written back.
//
// Read: the 256-byte disk header, then per track and side a block opening
// with a 256-byte Track-Info header (track, side, N, sector count, and an
// 8-byte C H R N ST1 ST2 entry per sector, the extended layout adding the
// data length), followed by the sectors' data back to back. Every offset and
// length is checked against the file before it is read; a truncated body
// ends the image at its last complete track header and sector.
//
// Not kept: a sector's C, H, N and ST1, the ST2 bits other than "deleted
// data", gap and filler bytes, and the creator text. The writer derives C, H
// and N from the track and the sector size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "core/chips/drive.h"

namespace corvina {

inline constexpr uint64_t DSK_HEADER_BYTES = 256;
inline constexpr uint64_t TRACK_INFO_BYTES = 256;
// The Track-Info header has room for 29 sector entries (24 + 29 x 8 = 256).
inline constexpr uint64_t MAX_SECTOR_ENTRIES = 29;
inline constexpr uint8_t SECTOR_ST2_DELETED = 0x40;
// Largest DSK file read or written. Far above any real image (an 84-track
// double-sided extended disk is about 1 MB); it keeps a device node or a huge
// stray file from filling memory, and a disk the CPC formats with odd track
// numbers from growing without bound.
inline constexpr uint64_t MAX_DSK_FILE_BYTES = 32 * 1024 * 1024;

// Reads a whole DSK file. Each sector's data comes from its own track block:
// blocks never overlap (a standard track size below 256 is refused), and a
// block whose Track-Info names a track or side beyond the header's counts is
// refused, as is an extended size table running past the 256-byte header. A
// block without sectors takes the track and side of its place in the file.
Result<std::vector<Track>> parse_dsk(std::span<const uint8_t> bytes);

// Reads the track block at offset `block` of the file, with its sectors' data
// from `data_start`. Sectors whose data would run past the end of the file
// are left out, with every sector after them. `block` must leave at least a
// whole Track-Info header in `bytes`.
Track parse_track_info(uint64_t block, uint64_t data_start, std::span<const uint8_t> bytes, bool extended);

// The image as a standard DSK file. Fails, rather than write a file that
// would read back differently, when the image cannot be described by the
// standard layout: a track or side numbered 255, two tracks with the same
// number and side, more than 29 sectors on a track, a sector size other
// than 128 << N (N 0 to 6), a track block over 65,535 bytes, or a file over
// MAX_DSK_FILE_BYTES. A track and side the image lacks gets a block holding
// only the Track-Info text and its own track and side numbers.
Result<std::vector<uint8_t>> serialize_dsk(const std::vector<Track>& tracks);

// The size of the standard DSK file of the image, as serialize_dsk lays it
// out (whether or not it can be written): the bound every change to an image
// is checked against.
uint64_t dsk_file_bytes(const std::vector<Track>& tracks);

// Fails, with the text "the image would need {} bytes as a DSK file; at most
// {} are written", when dsk_file_bytes is over MAX_DSK_FILE_BYTES.
Result<void> check_dsk_file_bytes(const std::vector<Track>& tracks);

// A freshly formatted data disk: 40 single-sided tracks of nine 512-byte
// sectors, ids 0xC1 to 0xC9, filled with 0xE5.
std::vector<Track> format_blank_disk();

// The size code N of a sector of `size` bytes, as the controller reports it:
// the smallest N with 128 << N >= size, at most 6.
uint8_t size_code_of(uint64_t size);

// 128 << min(n, 6): the bytes of a sector of size code n.
uint64_t sector_bytes_of_code(uint8_t n);

}  // namespace corvina
