// Disk images built to hurt: blocks that overlap, tracks that claim places
// the header does not have, size tables that run into the track data, and
// images that would grow past what a DSK file may hold. Each gets an error or
// a bounded image, and a write-back never multiplies the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/dsk.h"
#include "core/chips/fdc.h"
#include "dsk_image.h"
#include "support/testdata.h"

namespace corvina {
namespace {

using test::SectorSpec;

uint64_t image_bytes(const std::vector<Track>& tracks) {
  uint64_t total = 0;
  for (const Track& track : tracks) {
    for (const Sector& sector : track.sectors) total += sector.data.size();
  }
  return total;
}

// A 303 KB standard file with track size 1: 65,025 blocks one byte apart,
// each Track-Info read from the same bytes claiming 29 sectors of 8 KB. Read
// naively that is 15 GB of sector data.
TEST(HostileDsk, OverlappingStandardBlocksAreRefused) {
  std::vector<uint8_t> file = test::disk_header(false, 255, 255, 1);
  file.resize(303 * 1024, 29);  // track 29, side 29, 29 sectors of N 29 (8 KB)
  Result<std::vector<Track>> parsed = parse_dsk(file);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message, "Corrupt DSK: track size 1 is smaller than a Track-Info header");
  // 255 bytes is still too small; a header-only file with that track size
  // names no block that could be read and stays harmless either way.
  file[50] = 255;
  EXPECT_FALSE(parse_dsk(file).ok());
}

// Every sector's data lies inside its own block: a Track-Info that claims
// more than its block holds cannot take the bytes of the blocks after it.
TEST(HostileDsk, SectorsStayInsideTheirOwnBlock) {
  std::vector<SectorSpec> claims(29, SectorSpec{0xC1, 6, 0, 0, 0x11});
  // Extended: each block is listed as 256 bytes, the Track-Info alone.
  {
    std::vector<uint8_t> file = test::disk_header(true, 40, 1, 0);
    for (size_t t = 0; t < 40; ++t) file[52 + t] = 1;
    for (uint8_t t = 0; t < 40; ++t) {
      std::vector<uint8_t> block = test::track_block({t, 0, 6, claims}, true);
      block.resize(256);
      file.insert(file.end(), block.begin(), block.end());
    }
    file.resize(file.size() + 29 * 8192, 0x22);  // data a greedy reader would take
    const std::vector<Track> tracks = parse_dsk(file).value();
    ASSERT_EQ(tracks.size(), 40u);
    for (const Track& track : tracks) EXPECT_TRUE(track.sectors.empty()) << int{track.track_number};
  }
  // Standard: blocks of 256 + 512 bytes each claiming 29 sectors of 512.
  {
    std::vector<SectorSpec> many(29, SectorSpec{0xC1, 2, 0, 0, 0x33});
    std::vector<uint8_t> file = test::disk_header(false, 40, 1, 768);
    for (uint8_t t = 0; t < 40; ++t) {
      std::vector<uint8_t> block = test::track_block({t, 0, 2, many}, false);
      block.resize(768);
      file.insert(file.end(), block.begin(), block.end());
    }
    const std::vector<Track> tracks = parse_dsk(file).value();
    ASSERT_EQ(tracks.size(), 40u);
    for (const Track& track : tracks) EXPECT_EQ(track.sectors.size(), 1u) << int{track.track_number};
    EXPECT_LE(image_bytes(tracks), file.size());
  }
}

// The extended size table ends with the 256-byte header: 204 entries. A
// header naming more tracks and sides than that is refused, not read on into
// the track data as sizes.
TEST(HostileDsk, ExtendedSizeTableEndsWithTheHeader) {
  std::vector<uint8_t> file = test::disk_header(true, 50, 5, 0);
  for (size_t i = 52; i < 256; ++i) file[i] = 1;
  for (int k = 0; k < 204; ++k) {
    std::vector<uint8_t> block = test::track_block({static_cast<uint8_t>(k / 5), static_cast<uint8_t>(k % 5), 0, {}}, true);
    file.insert(file.end(), block.begin(), block.end());
  }
  Result<std::vector<Track>> parsed = parse_dsk(file);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message, "Corrupt DSK: out-of-bounds read at offset 0x100");
}

// A Track-Info block naming a track or side the header does not count.
TEST(HostileDsk, TracksOutsideTheHeaderAreRefused) {
  const std::vector<SectorSpec> one = {{0xC1, 2, 0, 0, 5}};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"standard, track 254 side 254", test::standard_dsk({{0, 0, 2, one}, {254, 254, 2, one}}, 2, 1, 1024),
       "Corrupt DSK: track 254 side 254 at offset 0x500 is outside the header's 2 tracks and 1 sides"},
      {"standard, side 1 of a single-sided disk", test::standard_dsk({{0, 1, 2, one}}, 1, 1, 1024),
       "Corrupt DSK: track 0 side 1 at offset 0x100 is outside the header's 1 tracks and 1 sides"},
      {"extended, track 40 of 40", test::extended_dsk({{0, 0, 2, one}, {40, 0, 2, one}}, 2, 1, {3, 3}),
       "Corrupt DSK: track 40 side 0 at offset 0x400 is outside the header's 2 tracks and 1 sides"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<Track>> parsed = parse_dsk(c.file);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

// Sparse track and side numbers multiply in the standard layout; an image
// whose file would pass the reader's limit is not written.
TEST(HostileDsk, WriterNeverPassesTheFileSizeLimit) {
  const auto sector = [](uint64_t size) { return Sector{std::vector<uint8_t>(size, 0), size, 0, 0xC1}; };
  // 41 tracks x 15 sides of 57,600-byte blocks: 35 MB.
  const std::vector<Track> sparse = {Track{std::vector<Sector>(7, sector(8192)), 0, 0, 6}, Track{{}, 40, 14, 2}};
  EXPECT_GT(dsk_file_bytes(sparse), MAX_DSK_FILE_BYTES);
  Result<std::vector<uint8_t>> bytes = serialize_dsk(sparse);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message,
            "the image would need " + std::to_string(dsk_file_bytes(sparse)) +
                " bytes as a DSK file; at most 33554432 are written");
  // Track 254 side 254 is refused the same way.
  const std::vector<Track> far = {Track{{sector(512)}, 0, 0, 2}, Track{{sector(512)}, 254, 254, 2}};
  EXPECT_FALSE(serialize_dsk(far).ok());
}

// The controller cannot grow an image past the limit either: a format that
// would is refused, logged as a failed write, and the image stays as it was.
TEST(HostileDsk, FormatThatWouldOutgrowTheLimitIsRefused) {
  test::TempDir dir;
  (void)take_log_messages();
  Fdc fdc;
  fdc.drive_a.path = (dir.path() / "disk.dsk").string();
  fdc.drive_a.tracks = format_blank_disk();
  fdc.drive_a.inserted = 1;
  const auto format_track = [&](uint8_t cylinder, uint8_t sectors) {
    for (uint8_t b : {uint8_t{0x0F}, uint8_t{0x00}, cylinder}) fdc_write_data(fdc, b);  // SEEK
    fdc_write_data(fdc, 0x08);                                                          // SENSE INTERRUPT STATUS
    (void)fdc_read_data(fdc);
    (void)fdc_read_data(fdc);
    for (uint8_t b : {uint8_t{0x4D}, uint8_t{0x00}, uint8_t{0x06}, sectors, uint8_t{0x2A}, uint8_t{0xE5}}) {
      fdc_write_data(fdc, b);
    }
    for (uint8_t i = 0; i < sectors; ++i) {
      for (uint8_t b : {cylinder, uint8_t{0}, static_cast<uint8_t>(i + 1), uint8_t{6}}) fdc_write_data(fdc, b);
    }
    std::vector<uint8_t> result;
    while (fdc.phase == FdcPhase::Result) result.push_back(fdc_read_data(fdc));
    return result;
  };
  // 29 sectors of 8 KB on track 0: 237 KB a track in the standard layout.
  EXPECT_EQ(format_track(0, 29)[0], 0x00);
  (void)take_log_messages();  // the write-back of a track that large fails
  const std::vector<Track> before = *fdc.drive_a.tracks;
  // Track 200 would make 201 blocks of 237 KB: 47 MB.
  EXPECT_EQ(format_track(200, 1), (std::vector<uint8_t>{0x40, 0x02, 0x00, 200, 0x00, 0x00, 0x06}));
  EXPECT_EQ(*fdc.drive_a.tracks, before);
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Error writing '" + fdc.drive_a.path + "': the image would need ", 0), 0u) << log[0];
}

// A missing track gets a filler block with its own numbers, so the file reads
// back without a second "track 0 side 0" and can be written again.
TEST(HostileDsk, FillerBlocksCarryTheirOwnNumbers) {
  const auto sector = [](uint8_t id) { return Sector{std::vector<uint8_t>(512, id), 512, 0, id}; };
  const std::vector<Track> tracks = {Track{{sector(0xC1)}, 0, 0, 2}, Track{{sector(0xC2)}, 2, 1, 2}};
  const std::vector<uint8_t> bytes = serialize_dsk(tracks).value();
  const size_t track_size = 256 + 512;
  for (size_t k : {1u, 2u, 3u}) {  // track 0 side 1, track 1 sides 0 and 1
    EXPECT_EQ(bytes[256 + k * track_size + 16], k / 2) << k;
    EXPECT_EQ(bytes[256 + k * track_size + 17], k % 2) << k;
  }
  const std::vector<Track> again = parse_dsk(bytes).value();
  ASSERT_EQ(again.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(again[k].track_number, k / 2) << k;
    EXPECT_EQ(again[k].side, k % 2) << k;
  }
  // The second write-back works and loses nothing.
  Result<std::vector<uint8_t>> rewritten = serialize_dsk(again);
  ASSERT_TRUE(rewritten.ok()) << rewritten.error().message;
  EXPECT_EQ(rewritten.value(), bytes);

  // A file from the older writer, whose fillers all say track 0 side 0,
  // reads with each filler in its own place and can be written back.
  std::vector<uint8_t> old_file = bytes;
  for (size_t k : {1u, 2u, 3u}) {
    old_file[256 + k * track_size + 16] = 0;
    old_file[256 + k * track_size + 17] = 0;
  }
  const std::vector<Track> old_image = parse_dsk(old_file).value();
  EXPECT_EQ(old_image, again);
  EXPECT_TRUE(serialize_dsk(old_image).ok());
}

}  // namespace
}  // namespace corvina
