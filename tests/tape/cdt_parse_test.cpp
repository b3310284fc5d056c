// Reading CDT images: the real tapes in the test data, every cut of them,
// corrupted headers and IDs, and the error texts of hand-built files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "core/machine/tape.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "tape/cdt_builder.h"

namespace corvina {
namespace {

using Lines = std::vector<std::string>;

// The expected text for any image shorter than the 10-byte header or with a wrong signature byte.
constexpr const char* kSignatureError = "Missing or invalid CDT signature (expected \"ZXTape!\")";

// The offset the parser names is one past the ID byte: right after the header the ID sits at index
// 10 and the message says 11.
std::string unknown_block(const std::string& id, size_t offset) {
  return "Unknown CDT block (ID " + id + " at offset " + std::to_string(offset) +
         "): reading stopped to avoid desyncing the stream";
}

// The block kinds of a deck, as the file's IDs.
std::vector<int> block_ids(const TapeDeck& deck) {
  // Indexed by TapeBlock's variant index, so this list must follow the order of its alternatives,
  // which is StandardData, TurboData, PureTone, PulseSequence, PureData and Pause as the tests
  // below read them. The -1 stands for the alternative at index 6.
  static constexpr int kIds[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x20, -1};
  std::vector<int> ids;
  for (const TapeBlock& block : deck.blocks) ids.push_back(kIds[block.index()]);
  return ids;
}

Result<void> parse(TapeDeck& deck, const std::vector<uint8_t>& bytes) {
  return parse_cdt(deck, "tape.cdt", bytes);
}

// Folds success and failure into one string, so a table can compare both outcomes with one
// expected value.
std::string error_of(const std::vector<uint8_t>& bytes) {
  TapeDeck deck;
  Result<void> result = parse(deck, bytes);
  return result.ok() ? "ok" : result.error().message;
}

// Each real tape: a pause, then CPC tape records as turbo blocks (header and
// data alternately) with the CPC firmware's timings at the speed it saved.
struct RealTape {
  const char* file;
  uint16_t first_pause;
  // For cpcrogue, 1166 gives 583 for each of sync 1, sync 2 and the zero bit.
  uint16_t pilot;   // sync 1, sync 2 and the zero bit are half of it
  std::vector<uint32_t> data_sizes;
  std::vector<uint16_t> pauses;
  std::string header_name;  // the file name in every header record
  // The file offset of each block's ID byte, one entry per block with no end entry. For cpcrogue
  // the pause sits at 10 and takes 3 bytes, so the first turbo block starts at 13 and the next one
  // at 13 + 19 + 263 = 295.
  std::vector<size_t> block_starts;
};

// Built once on first use and shared by every test.
const std::vector<RealTape>& real_tapes() {
  static const std::vector<RealTape> tapes = {
      {"media/cpcrogue.cdt", 2560, 1166, {263, 2069, 263, 5423}, {16, 2560, 16, 3000}, "Game",
       {10, 13, 295, 2383, 2665}},
      {"media/poxeclipse.cdt", 3000, 1162, {263, 2069, 263, 2069, 263, 2069, 263, 2069},
       {10, 2500, 10, 2500, 10, 2500, 10, 2500}, "POXECLIPSE.BIN",
       {10, 13, 295, 2383, 2665, 4753, 5035, 7123, 7405}},
  };
  return tapes;
}

TEST(CdtImage, RealTapesLoadAsTheirBlockLists) {
  for (const RealTape& tape : real_tapes()) {
    SCOPED_TRACE(tape.file);
    CORVINA_REQUIRE_TESTDATA(path, tape.file);
    const std::vector<uint8_t> bytes = test::read_file_bytes(path);
    TapeDeck deck;
    // Set beforehand so the check below can show that loading did not reset it.
    deck.motor = 1;
    // Drains earlier messages so the comparison sees only the load's own line.
    take_log_messages();
    ASSERT_TRUE(load_tape_file(deck, path.string()).ok());
    EXPECT_EQ(take_log_messages(), Lines{"Tape CDT Loaded: " + path.string()});
    EXPECT_EQ(deck.path, path.string());
    EXPECT_EQ(deck.finished, 0);
    EXPECT_EQ(deck.motor, 1) << "loading leaves the motor alone";

    // A leading pause, then one turbo block for each record.
    std::vector<int> expected_ids{0x20};
    expected_ids.insert(expected_ids.end(), tape.data_sizes.size(), 0x11);
    ASSERT_EQ(block_ids(deck), expected_ids);
    EXPECT_EQ(std::get<Pause>(deck.blocks[0]).duration_ms, tape.first_pause);
    for (size_t i = 0; i < tape.data_sizes.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& block = std::get<TurboData>(deck.blocks[i + 1]);
      const uint16_t half = tape.pilot / 2;
      EXPECT_EQ(block.pilot_length, tape.pilot);
      EXPECT_EQ(block.sync1, half);
      EXPECT_EQ(block.sync2, half);
      EXPECT_EQ(block.zero_length, half);
      EXPECT_EQ(block.one_length, tape.pilot);
      EXPECT_EQ(block.pilot_count, 4096);
      EXPECT_EQ(block.used_bits, 8);
      EXPECT_EQ(block.pause, tape.pauses[i]);
      ASSERT_EQ(block.data.size(), tape.data_sizes[i]);
      // CPC tape records start with a sync byte: 0x2C for a header, 0x16 for data.
      EXPECT_EQ(block.data[0], i % 2 == 0 ? 0x2C : 0x16);
      if (i % 2 == 0) {
        // Reads the name as a C string from the byte after the sync byte, so it stops at the first
        // zero byte of the record.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block.data[1])), tape.header_name);
      }
      // block_starts[0] is the pause, so record i starts at entry i + 1. Its data follows the
      // 19-byte turbo header: 13 + 19 = 32 for cpcrogue's first record.
      const size_t data_start = tape.block_starts[i + 1] + 19;
      EXPECT_TRUE(std::equal(block.data.begin(), block.data.end(), bytes.begin() + data_start));
    }
  }
}

// A cut at a block boundary is a shorter tape; every other cut names the
// missing byte or data, and never changes a deck that holds another tape.
TEST(CdtImage, EveryCutOfTheRealTapesFailsCleanly) {
  for (const RealTape& tape : real_tapes()) {
    SCOPED_TRACE(tape.file);
    CORVINA_REQUIRE_TESTDATA(path, tape.file);
    const std::vector<uint8_t> bytes = test::read_file_bytes(path);
    TapeDeck deck;
    // The deck already holds a one-block tape, so every failing cut can be checked to leave it
    // untouched.
    ASSERT_TRUE(parse_cdt(deck, "loaded.cdt", test::CdtBuilder().tone(100, 3).bytes()).ok());
    // Level and motor are set by hand so the checks below can see whether a failing parse touched
    // them.
    deck.level = 1;
    deck.motor = 1;
    // Every prefix from empty up to one byte short of the whole file.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      // A cut exactly at a block's start holds only the blocks before it. Cut 10 is the header
      // alone, which is an empty tape.
      const auto boundary = std::find(tape.block_starts.begin(), tape.block_starts.end(), cut);
      if (boundary != tape.block_starts.end()) {
        // A fresh deck here, so the loaded deck keeps its tape for the checks on failing cuts.
        TapeDeck fresh;
        ASSERT_TRUE(parse(fresh, part).ok()) << "cut " << cut;
        EXPECT_EQ(fresh.blocks.size(), static_cast<size_t>(boundary - tape.block_starts.begin()));
        continue;
      }
      take_log_messages();
      Result<void> result = parse(deck, part);
      ASSERT_FALSE(result.ok()) << "cut " << cut;
      const std::string& message = result.error().message;
      // Cuts 0 to 9 fall inside the header.
      if (cut < 10) {
        EXPECT_EQ(message, kSignatureError) << "cut " << cut;
      } else {
        // A fixed field cut short names the image end ("at byte" equal to the cut); a block's data
        // running past the end is reported with its declared length instead.
        EXPECT_TRUE(message == "Truncated CDT at byte " + std::to_string(cut) ||
                    message.starts_with("Truncated CDT: "))
            << "cut " << cut << ": " << message;
      }
      // A failed parse writes nothing to the log.
      EXPECT_TRUE(take_log_messages().empty());
      ASSERT_EQ(deck.path, "loaded.cdt");
      ASSERT_EQ(deck.blocks.size(), 1U);
      ASSERT_EQ(deck.level, 1);
    }
  }
}

// Any byte of the signature wrong fails the load; the version is not read;
// every value of the first block's ID either reads a block or fails.
TEST(CdtImage, CorruptHeadersAndIdsFailWithoutHarm) {
  CORVINA_REQUIRE_TESTDATA(path, "media/cpcrogue.cdt");
  const std::vector<uint8_t> original = test::read_file_bytes(path);
  // Flipping bit 0 of each header byte: bytes 0 to 7 are the signature and fail, while bytes 8 and
  // 9 are the version and still load.
  for (size_t at = 0; at < 10; ++at) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> bytes = original;
    bytes[at] ^= 0x01;
    EXPECT_EQ(error_of(bytes), at < 8 ? kSignatureError : "ok");
  }
  // Every byte value tried as the ID of each of cpcrogue's blocks. Only IDs below 0x10 or above
  // 0x5A are required to fail as unknown; inside that range the result is not checked.
  for (size_t block_start : real_tapes()[0].block_starts) {
    for (uint32_t id = 0; id < 256; ++id) {
      SCOPED_TRACE(testing::Message() << "block at " << block_start << " ID " << id);
      std::vector<uint8_t> bytes = original;
      bytes[block_start] = static_cast<uint8_t>(id);
      const std::string error = error_of(bytes);
      if (id < 0x10 || id > 0x5A) {
        // rfind with position 0 equals 0 only when the error starts with this text.
        EXPECT_EQ(error.rfind("Unknown CDT block", 0), 0U) << error;
      }
    }
  }
  // Random bytes overwritten anywhere: whatever the result, never a crash or
  // a read outside the image (the sanitizer build checks that).
  std::mt19937 random(117);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes = original;
    // Four bytes per round, placed at random positions.
    for (int n = 0; n < 4; ++n) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    TapeDeck deck;
    if (parse(deck, bytes).ok()) {
      deck.motor = 1;
      // Plays at most eight steps of 4,000,000, stopping early once the tape reports finished.
      for (int step = 0; step < 8 && deck.finished == 0; ++step) clock_tape(deck, 4'000'000);
    }
  }
}

struct ErrorCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string expected;
};

TEST(CdtImage, ErrorTextsNameTheFaultAndItsPlace) {
  using test::CdtBuilder;
  // The 10-byte header with no blocks.
  const std::vector<uint8_t> header = CdtBuilder().bytes();
  // The bytes without their last `drop` (erase, not resize: GCC 12 at -O1
  // warns about the growing path of resize that cannot run here).
  auto cut = [](std::vector<uint8_t> bytes, size_t drop) {
    // drop must not exceed the size, or the iterator goes before begin().
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(drop), bytes.end());
    return bytes;
  };
  // Where "at byte N" appears, N is the larger of the cut field's offset and the image size. For
  // 0x15 with two body bytes the image ends at 13, but its u24 length would start at 16, so the
  // text says 16. Data offsets count the block's header: a turbo block's data starts at 10 + 19 =
  // 29, a standard block's at 10 + 5 = 15 and pure data at 10 + 11 = 21.
  const std::vector<ErrorCase> cases = {
      {"empty file", {}, kSignatureError},
      {"nine bytes", std::vector<uint8_t>(header.begin(), header.begin() + 9), kSignatureError},
      {"wrong signature", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1B, 1, 20}, kSignatureError},
      {"header alone is an empty tape", header, "ok"},
      {"ID 0x16 right after the header", CdtBuilder().u8(0x16).bytes(), unknown_block("0x16", 11)},
      {"ID 0x00", CdtBuilder().pause(5).u8(0x00).bytes(), unknown_block("0x00", 14)},
      {"ID 0xFF", CdtBuilder().u8(0xFF).bytes(), unknown_block("0xFF", 11)},
      {"ID 0x5B", CdtBuilder().u8(0x5B).bytes(), unknown_block("0x5B", 11)},
      {"ID 0x34", CdtBuilder().u8(0x34).bytes(), unknown_block("0x34", 11)},
      {"turbo block declares 1000 bytes, 10 left",
       CdtBuilder().u8(0x11).u16(1).u16(1).u16(1).u16(1).u16(1).u16(1).u8(8).u16(0).u24(1000)
           .raw(std::vector<uint8_t>(10)).bytes(),
       "Truncated CDT: 1000 bytes expected at offset 29"},
      {"standard data one byte short", cut(CdtBuilder().standard(0, {1, 2, 3}).bytes(), 1),
       "Truncated CDT: 3 bytes expected at offset 15"},
      {"pure data past the end", cut(CdtBuilder().pure_data(1, 2, 8, 0, {1, 2}).bytes(), 2),
       "Truncated CDT: 2 bytes expected at offset 21"},
      {"pause with one byte", CdtBuilder().u8(0x20).u8(1).bytes(), "Truncated CDT at byte 12"},
      {"pause with no field", CdtBuilder().u8(0x20).bytes(), "Truncated CDT at byte 11"},
      {"standard block's length missing", CdtBuilder().u8(0x10).u16(0).bytes(), "Truncated CDT at byte 13"},
      {"turbo block's u24 length cut", CdtBuilder().u8(0x11).raw(std::vector<uint8_t>(15)).u16(0).bytes(),
       "Truncated CDT at byte 28"},
      {"pulse sequence short of its count", CdtBuilder().u8(0x13).u8(3).u16(1).u16(2).u8(3).bytes(),
       "Truncated CDT at byte 17"},
      {"pure tone's count missing", CdtBuilder().u8(0x12).u16(5).bytes(), "Truncated CDT at byte 13"},
      {"0x15's u24 length past the end", CdtBuilder().u8(0x15).raw({1, 2}).bytes(), "Truncated CDT at byte 16"},
      {"0x35's u32 length cut", CdtBuilder().u8(0x35).raw(std::vector<uint8_t>(12)).bytes(),
       "Truncated CDT at byte 23"},
      {"0x19's u32 length cut", CdtBuilder().u8(0x19).u16(7).bytes(), "Truncated CDT at byte 13"},
      {"0x26's count missing", CdtBuilder().u8(0x26).bytes(), "Truncated CDT at byte 11"},
      // Skipped bodies are stepped over, not checked: a long one just ends the tape.
      {"skipped body past the end", CdtBuilder().u8(0x32).u16(60000).raw({1, 2}).bytes(), "ok"},
      {"0x18 body past the end", CdtBuilder().u8(0x18).u32(0xFFFFFFFF).bytes(), "ok"},
      {"0x26 calls past the end", CdtBuilder().u8(0x26).u16(0xFFFF).bytes(), "ok"},
      {"0x13 with no count byte", CdtBuilder().u8(0x13).bytes(), "Truncated CDT at byte 11"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.bytes), c.expected);
  }
}

// Every documented block that is not played is stepped over by its length;
// the played blocks around them keep their fields.
TEST(CdtImage, DocumentedControlBlocksAreSkipped) {
  using test::CdtBuilder;
  // One instance of each non-played block with a body of its declared length; a wrong length would
  // make the parser read the next ID from the wrong byte and fail or misplace the final pause.
  const std::vector<uint8_t> bytes =
      CdtBuilder()
          .u8(0x15).u16(79).u16(0).u8(8).u24(2).raw({1, 2})
          .u8(0x18).u32(3).raw({1, 2, 3})
          .u8(0x19).u32(2).raw({1, 2})
          .u8(0x21).u8(4).raw({'n', 'a', 'm', 'e'})
          .u8(0x22)
          .u8(0x23).u16(0xFFFF)
          .u8(0x24).u16(2)
          .u8(0x25)
          .u8(0x26).u16(2).u16(1).u16(2)
          .u8(0x27)
          .u8(0x28).u16(3).raw({1, 2, 3})
          .u8(0x2A).u32(0)
          .u8(0x2B).u32(1).u8(1)
          .u8(0x30).u8(2).raw({'h', 'i'})
          .u8(0x31).u8(5).u8(2).raw({'o', 'k'})  // message block: time, length, text
          .u8(0x32).u16(1).u8(0)
          .u8(0x33).u8(2).raw({0, 1, 2, 3, 4, 5})
          .u8(0x35).raw({'C', 'U', 'S', 'T', 'O', 'M', ' ', 'I', 'N', 'F'}).u32(2).raw({1, 2})
          .u8(0x4B).u32(2).raw({1, 2})  // Kansas City Standard data
          .u8(0x5A).raw({'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20})
          .pause(7)
          .bytes();
  TapeDeck deck;
  ASSERT_TRUE(parse(deck, bytes).ok()) << error_of(bytes);
  // Blocks that play nothing are not kept.
  EXPECT_EQ(block_ids(deck), std::vector<int>{0x20});
  // Finding the pause's 7 shows the parser stepped over every body above by exactly its length.
  EXPECT_EQ(std::get<Pause>(deck.blocks.back()).duration_ms, 7);
}

// A tape of one-byte control blocks up to the size limit would cost a block
// record (about 50 bytes) for every byte of the file if they were kept.
TEST(CdtImage, SkippedBlocksAreNotKept) {
  std::vector<uint8_t> bytes = test::CdtBuilder().tone(10, 2).bytes();
  // A million 0x22 IDs, each a whole block with no body.
  bytes.resize(bytes.size() + 1'000'000, 0x22);  // "group end", one byte each
  const std::vector<uint8_t> tail = test::CdtBuilder().pause(7).bytes();
  // Skips the builder's 10-byte header so that only the pause block is appended.
  bytes.insert(bytes.end(), tail.begin() + 10, tail.end());
  TapeDeck deck;
  ASSERT_TRUE(parse(deck, bytes).ok());
  EXPECT_EQ(block_ids(deck), (std::vector<int>{0x12, 0x20}));
}

TEST(CdtImage, FieldsOfEveryPlayedBlock) {
  using test::CdtBuilder;
  // The turbo values map, in order, to pilot, sync 1, sync 2, zero, one and pilot count, followed
  // by used bits 7 and pause 8.
  const std::vector<uint8_t> bytes = CdtBuilder()
                                         .standard(1000, {0x00, 0x12})
                                         .turbo({1, 2, 3, 4, 5, 6}, 7, 8, {0xAA})
                                         .tone(300, 40)
                                         .sequence({11, 22, 33})
                                         .pure_data(9, 10, 3, 12, {0x5A, 0xC3})
                                         .pause(0)
                                         .bytes();
  TapeDeck deck;
  ASSERT_TRUE(parse(deck, bytes).ok());
  ASSERT_EQ(block_ids(deck), (std::vector<int>{0x10, 0x11, 0x12, 0x13, 0x14, 0x20}));
  const auto& standard = std::get<StandardData>(deck.blocks[0]);
  EXPECT_EQ(standard.pause, 1000);
  EXPECT_EQ(standard.data, (std::vector<uint8_t>{0x00, 0x12}));
  const auto& turbo = std::get<TurboData>(deck.blocks[1]);
  // Compared as one vector so a failure shows every field at once.
  EXPECT_EQ((std::vector<int>{turbo.pilot_length, turbo.sync1, turbo.sync2, turbo.zero_length, turbo.one_length,
                              turbo.pilot_count, turbo.used_bits, turbo.pause}),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(turbo.data, std::vector<uint8_t>{0xAA});
  EXPECT_EQ(std::get<PureTone>(deck.blocks[2]).pulse_length, 300);
  EXPECT_EQ(std::get<PureTone>(deck.blocks[2]).pulse_count, 40);
  EXPECT_EQ(std::get<PulseSequence>(deck.blocks[3]).pulse_lengths, (std::vector<uint16_t>{11, 22, 33}));
  const auto& pure = std::get<PureData>(deck.blocks[4]);
  EXPECT_EQ((std::vector<int>{pure.zero_length, pure.one_length, pure.used_bits, pure.pause}),
            (std::vector<int>{9, 10, 3, 12}));
  EXPECT_EQ(pure.data, (std::vector<uint8_t>{0x5A, 0xC3}));
  EXPECT_EQ(std::get<Pause>(deck.blocks[5]).duration_ms, 0);
}

TEST(CdtImage, LittleEndianFieldReaders) {
  // Read little-endian: u24 at 0 is 0x030201 = 197121, and u32 at 0 is 0x04030201 = 67305985.
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05};
  struct Case {
    bool u32;
    size_t offset;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {false, 0, "197121"},  {false, 2, "328707"},  {false, 3, "Truncated CDT at byte 5"},
      {false, 5, "Truncated CDT at byte 5"}, {false, 9, "Truncated CDT at byte 9"},
      {true, 0, "67305985"}, {true, 1, "84148994"}, {true, 2, "Truncated CDT at byte 5"},
      {true, SIZE_MAX - 1, "Truncated CDT at byte " + std::to_string(SIZE_MAX - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.u32 ? "u32" : "u24") << " at " << c.offset);
    Result<uint32_t> value = c.u32 ? cdt_read_u32(bytes, c.offset) : cdt_read_u24(bytes, c.offset);
    EXPECT_EQ(value.ok() ? std::to_string(value.value()) : value.error().message, c.expected);
  }
}

// A private directory for the file tests, removed afterwards.
using test::TempDir;

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  // ASSERT_NE only leaves this helper on failure; the calling test goes on.
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

TEST(TapeFile, ReadErrorsCarryTheSystemsTextAndLeaveTheDeck) {
  TempDir dir;
  TapeDeck deck;
  deck.motor = 1;
  struct Case {
    std::string path;
    std::string expected;
  };
  // The messages are the system's own error texts, for a missing path and for a directory.
  const std::vector<Case> cases = {
      {(dir.path() / "missing.cdt").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<void> result = load_tape_file(deck, c.path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.expected);
    // After a failed load the deck has no path and reports finished, yet its motor stays as it
    // was.
    EXPECT_FALSE(deck.path.has_value());
    EXPECT_EQ(deck.finished, 1);
    EXPECT_EQ(deck.motor, 1);
  }
}

TEST(TapeFile, OversizedFileIsRefusedBeforeParsing) {
  TempDir dir;
  const std::filesystem::path huge = dir.path() / "huge.cdt";
  write_file(huge, test::CdtBuilder().bytes());
  // One byte over the limit; the expected text shows the file is refused by its size before any
  // parsing.
  std::filesystem::resize_file(huge, MAX_CDT_BYTES + 1);  // sparse: no disk used
  TapeDeck deck;
  Result<void> result = load_tape_file(deck, huge.string());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "CDT file too large: more than " + std::to_string(MAX_CDT_BYTES) + " bytes");
}

TEST(TapeFile, InsertFindsTheTapeInTheConfiguredDirectoryAndEjectEmptiesTheDeck) {
  TempDir dir;
  write_file(dir.path() / "game.cdt", test::CdtBuilder().tone(10, 2).bytes());
  Config config;
  // With cdt_path set, a bare file name is looked up in that directory, and the log and deck show
  // the full path.
  config.file.cdt_path = dir.path().string();
  Machine machine = build_machine_from_config(config);
  take_log_messages();
  ASSERT_TRUE(insert_tape(machine, "game.cdt").ok());
  const std::string full = (dir.path() / "game.cdt").string();
  EXPECT_EQ(take_log_messages(), Lines{"Tape CDT Loaded: " + full});
  machine.tape.with([&](TapeDeck& deck) {
    EXPECT_EQ(deck.path, full);
    EXPECT_EQ(deck.blocks.size(), 1U);
    deck.motor = 1;
    // A few ticks into the tone, the output level has been raised.
    clock_tape(deck, 5);
    EXPECT_EQ(deck.level, 1);
  });

  // A failed insert keeps the tape loaded before it.
  Result<void> missing = insert_tape(machine, "other.cdt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "No such file or directory");
  EXPECT_EQ(machine.tape.with([](const TapeDeck& deck) { return deck.path; }), full);

  // Ejecting empties the blocks, pulses, path, level and remaining count, and marks the deck
  // finished.
  eject_tape(machine);
  EXPECT_EQ(take_log_messages(), Lines{"Tape Ejected"});
  machine.tape.with([](const TapeDeck& deck) {
    EXPECT_TRUE(deck.blocks.empty());
    EXPECT_TRUE(deck.pulses.empty());
    EXPECT_FALSE(deck.path.has_value());
    EXPECT_EQ(deck.level, 0);
    EXPECT_EQ(deck.remaining, 0U);
    EXPECT_EQ(deck.finished, 1);
    EXPECT_EQ(deck.motor, 1) << "the motor is the PPI's, not the tape's";
  });
}

// A power cycle reads the tape again from its file: it starts over.
TEST(TapeFile, PowerCycleReinsertsTheTapeFromItsStart) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "t.cdt";
  // Three blocks: a tone, a zero pause and another tone.
  write_file(file, test::CdtBuilder().tone(10, 5).pause(0).tone(10, 5).bytes());
  Config config;
  Machine machine = build_machine_from_config(config);
  ASSERT_TRUE(insert_tape(machine, file.string()).ok());
  machine.tape.with([](TapeDeck& deck) {
    deck.motor = 1;
    clock_tape(deck, 1000);
    // The whole tape has played out before the rebuild.
    EXPECT_EQ(deck.finished, 1);
  });
  (void)rebuild_machine(machine);
  machine.tape.with([&](const TapeDeck& deck) {
    EXPECT_EQ(deck.path, file.string());
    EXPECT_EQ(deck.blocks.size(), 3U);
    EXPECT_EQ(deck.finished, 0);
  });
}

}  // namespace
}  // namespace corvina
