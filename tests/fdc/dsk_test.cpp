// The DSK reader and writer against the real images of the test data, hand-made
// edge cases, and every kind of damage a file can arrive with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/chips/dsk.h"
#include "dsk_image.h"
#include "support/testdata.h"

namespace corvina {
namespace {

using test::SectorSpec;
using test::TrackSpec;

struct RealImage {
  const char* path;
  bool extended;
  const char* first_directory_entry;  // user 0 name and extension, as on disk
};

// All four are 42 single-sided tracks of nine 512-byte sectors C1-C9 stored
// interleaved (the test data's README and the files' own headers).
const std::vector<RealImage> REAL_IMAGES = {
    {"media/hello.dsk", true, "HELLO   BAS"},
    {"media/empty.dsk", false, nullptr},
    {"media/cpcrogue.dsk", false, "CPCROGUEBIN"},
    {"diag/AmstradDiag.dsk", false, "DIAG    BIN"},
};

constexpr uint64_t REAL_TRACK_BLOCK = 4864;

TEST(DskImage, RealImagesHaveTheirDocumentedGeometry) {
  for (const RealImage& image : REAL_IMAGES) {
    SCOPED_TRACE(image.path);
    CORVINA_REQUIRE_TESTDATA(path, image.path);
    const std::vector<uint8_t> bytes = test::read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 256 + 42 * REAL_TRACK_BLOCK);
    Result<std::vector<Track>> parsed = parse_dsk(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const std::vector<Track>& tracks = parsed.value();
    ASSERT_EQ(tracks.size(), 42u);
    for (size_t t = 0; t < tracks.size(); ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(tracks[t].track_number, t);
      EXPECT_EQ(tracks[t].side, 0);
      EXPECT_EQ(tracks[t].size_code, 2);
      ASSERT_EQ(tracks[t].sectors.size(), 9u);
      std::vector<uint8_t> ids;
      for (size_t i = 0; i < 9; ++i) {
        const Sector& sector = tracks[t].sectors[i];
        EXPECT_EQ(sector.size, 512u);
        EXPECT_EQ(sector.data.size(), 512u);
        EXPECT_EQ(sector.deleted, 0);
        ids.push_back(sector.id);
        // Sector i's data sits right after the Track-Info header, in entry order.
        const uint64_t offset = 256 + t * REAL_TRACK_BLOCK + 256 + i * 512;
        EXPECT_TRUE(std::equal(sector.data.begin(), sector.data.end(), bytes.begin() + static_cast<long>(offset)));
      }
      EXPECT_EQ(ids, (std::vector<uint8_t>{0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}));
    }
    // The directory starts in sector C1 of track 0.
    const std::vector<uint8_t>& directory = tracks[0].sectors[0].data;
    if (image.first_directory_entry != nullptr) {
      EXPECT_EQ(std::string(directory.begin() + 1, directory.begin() + 12), image.first_directory_entry);
    } else {
      EXPECT_TRUE(std::all_of(directory.begin(), directory.end(), [](uint8_t b) { return b == 0xE5; }));
    }
  }
}

TEST(DskImage, RealImagesSurviveSerializeAndParse) {
  for (const RealImage& image : REAL_IMAGES) {
    SCOPED_TRACE(image.path);
    CORVINA_REQUIRE_TESTDATA(path, image.path);
    const std::vector<uint8_t> bytes = test::read_file_bytes(path);
    Result<std::vector<Track>> parsed = parse_dsk(bytes);
    ASSERT_TRUE(parsed.ok());
    Result<std::vector<uint8_t>> written = serialize_dsk(parsed.value());
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(std::string(written.value().begin(), written.value().begin() + 8), "MV - CPC");
    EXPECT_EQ(written.value().size(), 256 + 42 * REAL_TRACK_BLOCK);
    Result<std::vector<Track>> again = parse_dsk(written.value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), parsed.value());
    // A standard image's data area comes out byte for byte as it went in.
    if (!image.extended) {
      for (size_t t = 0; t < 42; ++t) {
        const uint64_t data = 256 + t * REAL_TRACK_BLOCK + 256;
        EXPECT_TRUE(std::equal(bytes.begin() + static_cast<long>(data),
                               bytes.begin() + static_cast<long>(data + 9 * 512),
                               written.value().begin() + static_cast<long>(data)))
            << "track " << t;
      }
    }
  }
}

// Every cut of a real file either fails with a message or yields a shorter
// image whose sectors are the file's own; none may read out of bounds (the
// sanitizer build runs this too).
TEST(DskImage, EveryTruncationOfARealImageIsSafe) {
  for (const char* name : {"media/hello.dsk", "media/cpcrogue.dsk"}) {
    SCOPED_TRACE(name);
    CORVINA_REQUIRE_TESTDATA(path, name);
    const std::vector<uint8_t> bytes = test::read_file_bytes(path);
    const std::vector<Track> whole = parse_dsk(bytes).value();
    // Every length through the first two tracks, then a stride that lands on
    // block and sector boundaries and on either side of them.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 256 + 2 * REAL_TRACK_BLOCK; ++n) cuts.push_back(n);
    for (size_t n = 256 + 2 * REAL_TRACK_BLOCK; n < bytes.size(); n += 251) cuts.push_back(n);
    for (size_t n = 256; n < bytes.size(); n += 512) {
      cuts.push_back(n - 1);
      cuts.push_back(n + 1);
    }
    for (size_t cut : cuts) {
      const std::span<const uint8_t> prefix(bytes.data(), cut);
      Result<std::vector<Track>> parsed = parse_dsk(prefix);
      if (cut < 256) {
        ASSERT_FALSE(parsed.ok()) << cut;
        EXPECT_EQ(parsed.error().message, "DSK file too short");
        continue;
      }
      ASSERT_TRUE(parsed.ok()) << cut;
      const std::vector<Track>& tracks = parsed.value();
      ASSERT_LE(tracks.size(), whole.size());
      const size_t body = cut - 256;
      EXPECT_EQ(tracks.size(), std::min<size_t>(whole.size(), (body + REAL_TRACK_BLOCK - 256) / REAL_TRACK_BLOCK))
          << cut;
      for (size_t t = 0; t < tracks.size(); ++t) {
        const size_t available = std::min<size_t>(9, (cut - (256 + t * REAL_TRACK_BLOCK + 256)) / 512);
        ASSERT_EQ(tracks[t].sectors.size(), std::min<size_t>(9, available)) << cut;
        for (size_t i = 0; i < tracks[t].sectors.size(); ++i) EXPECT_EQ(tracks[t].sectors[i], whole[t].sectors[i]);
      }
    }
  }
}

// Header damage: counts, sizes and signatures set to hostile values. Each
// must give an error or an image, never a read past the buffer.
TEST(DskImage, CorruptHeadersAreSafe) {
  CORVINA_REQUIRE_TESTDATA(extended_path, "media/hello.dsk");
  CORVINA_REQUIRE_TESTDATA(standard_path, "media/cpcrogue.dsk");
  struct Damage {
    const char* name;
    bool extended;
    std::vector<std::pair<size_t, uint8_t>> writes;  // offset, new byte
    const char* error;                                // nullptr: parses
  };
  const std::vector<Damage> damages = {
      {"bad signature", false, {{0, 'X'}}, "Unrecognized DSK format (invalid signature)"},
      {"lower-case extended", true, {{0, 'e'}}, "Unrecognized DSK format (invalid signature)"},
      {"zero track size", false, {{50, 0}, {51, 0}}, "Zero track size in DSK header"},
      {"255 tracks, standard", false, {{48, 255}}, nullptr},
      {"255 sides, standard", false, {{49, 255}}, nullptr},
      // The second block lands in the middle of sector data, which names a
      // track the header does not have.
      {"track size 0xFF00", false, {{50, 0}, {51, 0xFF}},
       "Corrupt DSK: track 229 side 229 at offset 0x10000 is outside the header's 42 tracks and 1 sides"},
      {"track size 1", false, {{50, 1}, {51, 0}}, "Corrupt DSK: track size 1 is smaller than a Track-Info header"},
      {"255 tracks, extended", true, {{48, 255}}, "Corrupt DSK: out-of-bounds read at offset 0x100"},
      {"255 sides, extended", true, {{49, 255}}, "Corrupt DSK: out-of-bounds read at offset 0x100"},
      {"huge block size", true, {{52, 0xFF}}, nullptr},
      {"sector count 255", false, {{256 + 21, 255}}, nullptr},
      {"sector N 255", false, {{256 + 24 + 3, 255}}, nullptr},
      {"extended sector length 0xFFFF", true, {{256 + 24 + 6, 0xFF}, {256 + 24 + 7, 0xFF}}, nullptr},
  };
  const std::vector<uint8_t> extended = test::read_file_bytes(extended_path);
  const std::vector<uint8_t> standard = test::read_file_bytes(standard_path);
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::vector<uint8_t> bytes = damage.extended ? extended : standard;
    for (const auto& [offset, value] : damage.writes) bytes[offset] = value;
    Result<std::vector<Track>> parsed = parse_dsk(bytes);
    if (damage.error != nullptr) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().message, damage.error);
    } else {
      EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    }
    // Also cut short at a few points, damaged.
    for (size_t cut : {size_t{256}, size_t{300}, size_t{512}, size_t{256 + 4864 + 100}}) {
      (void)parse_dsk(std::span<const uint8_t>(bytes.data(), cut));
    }
  }
}

TEST(DskImage, ExtendedSizeTableReadPastTheEndIsAnError) {
  // 255 tracks x 255 sides needs table bytes far beyond a 256-byte file.
  std::vector<uint8_t> bytes = test::disk_header(true, 255, 255, 0);
  std::fill(bytes.begin() + 52, bytes.end(), 0);
  Result<std::vector<Track>> parsed = parse_dsk(bytes);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message, "Corrupt DSK: out-of-bounds read at offset 0x100");
}

std::vector<SectorSpec> nine_sectors(uint8_t first_id = 0xC1) {
  std::vector<SectorSpec> sectors;
  for (uint8_t i = 0; i < 9; ++i) sectors.push_back({static_cast<uint8_t>(first_id + i), 2, 0, 0, i});
  return sectors;
}

TEST(DskImage, ReaderEdgeCases) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    size_t tracks;
    std::vector<size_t> sector_counts;
    std::vector<uint64_t> first_sector_sizes;
  };
  std::vector<SectorSpec> thirty(30, SectorSpec{0xC1, 0, 0, 0, 0});
  const std::vector<Case> cases = {
      {"256-byte standard header naming 40 tracks", test::disk_header(false, 40, 1, 4864), 0, {}, {}},
      {"40 tracks, 0 sides counts as 1",
       test::standard_dsk({{0, 0, 2, nine_sectors()}}, 1, 0, 4864), 1, {9}, {512}},
      {"30 sectors declared: 29 read",
       test::standard_dsk({{0, 0, 0, thirty}}, 1, 1, 256 + 30 * 128), 1, {29}, {128}},
      {"standard N 7 reads 8,192 bytes",
       test::standard_dsk({{0, 0, 7, {{0xC1, 7, 0, 0, 1}}}}, 1, 1, 256 + 8192), 1, {1}, {8192}},
      {"extended length 6,144 with N 6",
       test::extended_dsk({{0, 0, 6, {{0xC1, 6, 0, 6144, 1}}}}, 1, 1, {25}), 1, {1}, {6144}},
      {"extended table lists track 1 as absent",
       test::extended_dsk({{0, 0, 2, nine_sectors()}, {2, 0, 2, nine_sectors(0x41)}}, 3, 1, {19, 0, 19}), 2,
       {9, 9}, {512, 512}},
      {"sector data cut by the end of the file",
       [] {
         std::vector<uint8_t> f = test::standard_dsk({{0, 0, 2, nine_sectors()}}, 1, 1, 4864);
         f.resize(f.size() - 513);
         return f;
       }(),
       1, {7}, {512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<Track>> parsed = parse_dsk(c.file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_EQ(parsed.value().size(), c.tracks);
    for (size_t t = 0; t < c.tracks; ++t) {
      EXPECT_EQ(parsed.value()[t].sectors.size(), c.sector_counts[t]);
      EXPECT_EQ(parsed.value()[t].sectors[0].size, c.first_sector_sizes[t]);
      EXPECT_EQ(parsed.value()[t].sectors[0].data.size(), c.first_sector_sizes[t]);
    }
  }
  // The block after an absent table entry is track 2, read from right after track 0.
  const std::vector<Track> skipped =
      parse_dsk(test::extended_dsk({{0, 0, 2, nine_sectors()}, {2, 0, 2, nine_sectors(0x41)}}, 3, 1, {19, 0, 19}))
          .value();
  EXPECT_EQ(skipped[1].track_number, 2);
  EXPECT_EQ(skipped[1].sectors[0].id, 0x41);
}

TEST(DskImage, FileSizeErrors) {
  EXPECT_EQ(parse_dsk(std::vector<uint8_t>(255, 0)).error().message, "DSK file too short");
  EXPECT_EQ(parse_dsk(std::vector<uint8_t>()).error().message, "DSK file too short");
  EXPECT_EQ(parse_dsk(std::vector<uint8_t>(256, 0)).error().message, "Unrecognized DSK format (invalid signature)");
}

TEST(DskImage, DeletedMarkIsReadAndWritten) {
  const std::vector<uint8_t> file =
      test::standard_dsk({{0, 0, 2, {{0xC1, 2, 0x40, 0, 1}, {0xC2, 2, 0x20, 0, 2}}}}, 1, 1, 256 + 1024);
  const std::vector<Track> tracks = parse_dsk(file).value();
  EXPECT_EQ(tracks[0].sectors[0].deleted, 1);
  EXPECT_EQ(tracks[0].sectors[1].deleted, 0);  // other ST2 bits are not the mark
  const std::vector<uint8_t> written = serialize_dsk(tracks).value();
  EXPECT_EQ(written[256 + 24 + 5], 0x40);
  EXPECT_EQ(written[256 + 32 + 5], 0x00);
}

TEST(DskImage, BlankDiskSerializesToAStandard40TrackDisk) {
  const std::vector<uint8_t> bytes = serialize_dsk(format_blank_disk()).value();
  ASSERT_EQ(bytes.size(), 194'816u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "MV - CPC");
  EXPECT_EQ(bytes[48], 40);
  EXPECT_EQ(bytes[49], 1);
  EXPECT_EQ(bytes[50] | (bytes[51] << 8), 4864);
  for (size_t t = 0; t < 40; ++t) {
    SCOPED_TRACE(t);
    const size_t block = 256 + t * 4864;
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(block), bytes.begin() + static_cast<long>(block + 12)),
              "Track-Info\r\n");
    EXPECT_EQ(bytes[block + 16], t);
    EXPECT_EQ(bytes[block + 21], 9);
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(bytes[block + 24 + 8 * i + 0], t);  // C
      EXPECT_EQ(bytes[block + 24 + 8 * i + 2], 0xC1 + i);
      EXPECT_EQ(bytes[block + 24 + 8 * i + 3], 2);  // N
      EXPECT_EQ(bytes[block + 24 + 8 * i + 5], 0);  // ST2
    }
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(block + 256),
                            bytes.begin() + static_cast<long>(block + 4864), [](uint8_t b) { return b == 0xE5; }));
  }
}

// Tracks of different sizes: the standard file's track size is the largest
// track's data plus the header, smaller tracks padded with zeros; absent
// pairs get an empty Track-Info block.
TEST(DskImage, WriterPadsSmallerTracksAndFillsGaps) {
  std::vector<Track> tracks = parse_dsk(test::extended_dsk(
      {{0, 0, 2, nine_sectors()}, {2, 0, 1, {{0x01, 1, 0, 0, 7}}}}, 3, 1, {19, 0, 3})).value();
  const std::vector<uint8_t> bytes = serialize_dsk(tracks).value();
  ASSERT_EQ(bytes.size(), 256 + 3 * 4864u);
  EXPECT_EQ(bytes[48], 3);
  EXPECT_EQ(bytes[50] | (bytes[51] << 8), 4864);
  const size_t track1 = 256 + 4864;
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(track1), bytes.begin() + static_cast<long>(track1 + 12)),
            "Track-Info\r\n");
  EXPECT_EQ(bytes[track1 + 21], 0);
  const size_t track2 = 256 + 2 * 4864;
  EXPECT_EQ(bytes[track2 + 16], 2);
  EXPECT_EQ(bytes[track2 + 24 + 3], 1);
  EXPECT_EQ(bytes[track2 + 256], 7);
  EXPECT_EQ(bytes[track2 + 256 + 256], 0);  // padding
  const std::vector<Track> again = parse_dsk(bytes).value();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0], tracks[0]);
  EXPECT_TRUE(again[1].sectors.empty());
  EXPECT_EQ(again[2], tracks[1]);
}

// Images a standard file cannot hold are refused instead of written in a form
// that reads back differently.
TEST(DskImage, WriterRefusesImagesItCannotRepresent) {
  const auto sector = [](uint64_t size) { return Sector{std::vector<uint8_t>(size, 0), size, 0, 0xC1}; };
  struct Case {
    const char* name;
    std::vector<Track> tracks;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"track 255", {Track{{sector(512)}, 255, 0, 2}}, "Track 255 side 0 cannot be stored in a standard DSK"},
      {"side 255", {Track{{sector(512)}, 0, 255, 2}}, "Track 0 side 255 cannot be stored in a standard DSK"},
      {"duplicate track", {Track{{sector(512)}, 3, 0, 2}, Track{{sector(512)}, 3, 0, 2}},
       "Track 3 side 0 appears twice; a standard DSK holds it once"},
      {"30 sectors", {Track{std::vector<Sector>(30, sector(128)), 0, 0, 0}},
       "Track 0 has 30 sectors; a standard DSK holds at most 29"},
      {"6,144-byte sector", {Track{{sector(6144)}, 0, 0, 6}},
       "Track 0 has a 6144-byte sector; a standard DSK holds 128 << N bytes"},
      {"100-byte sector", {Track{{sector(100)}, 0, 0, 0}},
       "Track 0 has a 100-byte sector; a standard DSK holds 128 << N bytes"},
      {"block over 65,535 bytes", {Track{std::vector<Sector>(8, sector(8192)), 0, 0, 6}},
       "Track 0 needs 65792 bytes; a standard DSK track holds at most 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<uint8_t>> bytes = serialize_dsk(c.tracks);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().message, c.error);
  }
  // The largest block that fits is written.
  EXPECT_TRUE(serialize_dsk({Track{std::vector<Sector>(7, sector(8192)), 0, 0, 6}}).ok());
  // An empty image is a header alone.
  EXPECT_EQ(serialize_dsk({}).value().size(), 256u);
}

}  // namespace
}  // namespace corvina
