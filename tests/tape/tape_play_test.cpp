// Playing a tape: the pulse builders, and the level the CPU reads changing at
// exactly the converted T-states as the deck is clocked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <bit>
#include <deque>
#include <string>
#include <vector>

#include "core/machine/tape.h"
#include "tape/cdt_builder.h"

namespace corvina {
namespace {

// 3.5 MHz T-states in 4 MHz ones, rounded to the nearest.
uint32_t at_4mhz(uint32_t length) { return static_cast<uint32_t>(std::lround(length * 8.0 / 7.0)); }

TapePulse edge(uint32_t duration) { return {TAPE_PULSE_EDGE, duration}; }
TapePulse gap(uint32_t duration) { return {TAPE_PULSE_PAUSE, duration}; }

std::vector<TapePulse> as_vector(const std::deque<TapePulse>& pulses) { return {pulses.begin(), pulses.end()}; }

TEST(TapePulses, DataBitsGoMostSignificantFirstAndStopAtTheUsedBits) {
  // Lengths that 8/7 turns into whole numbers: z = 800, o = 1600.
  const uint32_t z = 800;
  const uint32_t o = 1600;
  const std::vector<TapePulse> full = {edge(o), edge(o), edge(z), edge(z), edge(o), edge(o), edge(z), edge(z),
                                       edge(z), edge(z), edge(o), edge(o), edge(z), edge(z), edge(o), edge(o)};
  struct Case {
    uint8_t used_bits;
    size_t pulses_of_last_byte;
  };
  const std::vector<Case> cases = {{8, 16}, {3, 6}, {1, 2}, {0, 2}, {9, 16}, {255, 16}};
  const std::vector<uint8_t> data = {0xA5, 0xA5};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "used bits " << int{c.used_bits});
    std::deque<TapePulse> pulses{gap(7)};
    queue_pure_data_pulses(pulses, 700, 1400, c.used_bits, data);
    std::vector<TapePulse> expected{gap(7)};
    expected.insert(expected.end(), full.begin(), full.end());
    expected.insert(expected.end(), full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.pulses_of_last_byte));
    EXPECT_EQ(as_vector(pulses), expected);
  }
  std::deque<TapePulse> none;
  queue_pure_data_pulses(none, 700, 1400, 8, {});
  EXPECT_TRUE(none.empty());
}

TEST(TapePulses, DataBlockIsPilotSyncsBitsAndPause) {
  const std::vector<uint8_t> data = {0x80};
  std::vector<TapePulse> expected(3, edge(at_4mhz(2168)));
  expected.push_back(edge(at_4mhz(667)));
  expected.push_back(edge(at_4mhz(735)));
  expected.push_back(edge(at_4mhz(1710)));
  expected.push_back(edge(at_4mhz(1710)));
  for (int bit = 0; bit < 7; ++bit) {
    expected.push_back(edge(at_4mhz(855)));
    expected.push_back(edge(at_4mhz(855)));
  }
  expected.push_back(gap(12 * 4000));
  EXPECT_EQ(as_vector(queue_data_block_pulses(2168, 667, 735, 855, 1710, 3, 8, 12, data)), expected);

  // No pilot for a count of 0, no pause for 0 ms, syncs even without data.
  EXPECT_EQ(as_vector(queue_data_block_pulses(2168, 667, 735, 855, 1710, 0, 8, 0, {})),
            (std::vector<TapePulse>{edge(at_4mhz(667)), edge(at_4mhz(735))}));
}

// Walks the deck through a list of expected edges: just before each one the
// level is still the old one, one T-state later it has flipped. Pauses keep
// the level, so they are only time between edges.
class EdgeWalker {
 public:
  explicit EdgeWalker(TapeDeck& deck) : deck_(deck) {}

  void advance(uint64_t tstates) {
    while (tstates > 0) {
      const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(tstates, 1'000'000));
      clock_tape(deck_, step);
      tstates -= step;
      now_ += step;
    }
  }

  // The edge that starts at `at` (T-states from the start of play).
  void expect_edge_at(uint64_t at, const std::string& what) {
    SCOPED_TRACE(what + " at " + std::to_string(at));
    ASSERT_GE(at, now_);
    const uint8_t before = deck_.level;
    advance(at - now_);
    ASSERT_EQ(deck_.level, before) << "flipped early";
    advance(1);
    ASSERT_EQ(deck_.level, before ^ 1) << "did not flip";
  }

  uint64_t now() const { return now_; }

 private:
  TapeDeck& deck_;
  uint64_t now_ = 0;
};

struct PlannedPulse {
  bool edge;
  uint64_t duration;
  std::string what;
};

// The pulses the hand-built tape below must play, written from the TZX
// block definitions.
std::vector<PlannedPulse> planned_tape() {
  std::vector<PlannedPulse> plan;
  auto edges = [&](uint64_t count, uint32_t length, const std::string& what) {
    for (uint64_t i = 0; i < count; ++i) plan.push_back({true, at_4mhz(length), what + " " + std::to_string(i)});
  };
  auto bits = [&](const std::vector<uint8_t>& data, unsigned last_bits, uint32_t zero, uint32_t one,
                  const std::string& what) {
    for (size_t byte = 0; byte < data.size(); ++byte) {
      const unsigned count = byte + 1 == data.size() ? last_bits : 8;
      for (unsigned bit = 0; bit < count; ++bit) {
        const bool set = (data[byte] >> (7 - bit)) & 1;
        edges(2, set ? one : zero, what + " bit " + std::to_string(byte * 8 + bit));
      }
    }
  };
  // 0x10: flag 0xFF, so the short pilot of a data record.
  edges(3223, 2168, "standard pilot");
  edges(1, 667, "standard sync 1");
  edges(1, 735, "standard sync 2");
  bits({0xFF, 0x01}, 8, 855, 1710, "standard");
  plan.push_back({false, 2 * 4000, "standard pause"});
  // 0x11: the turbo speed of a CPC tape record, 3 bits of its last byte.
  edges(10, 1166, "turbo pilot");
  edges(1, 583, "turbo sync 1");
  edges(1, 584, "turbo sync 2");
  bits({0x2C, 0xB7}, 3, 583, 1166, "turbo");
  edges(5, 3000, "tone");            // 0x12
  edges(1, 100, "sequence 0");       // 0x13
  edges(1, 0, "sequence 1");         // a 0 length lasts one T-state
  edges(1, 65535, "sequence 2");
  bits({0x96}, 5, 500, 1000, "pure"); // 0x14
  plan.push_back({false, 3 * 4000, "pure data pause"});
  plan.push_back({false, 1 * 4000, "pause block"});  // 0x20
  edges(2, 777, "tone after the pause");
  return plan;
}

std::vector<uint8_t> hand_built_tape() {
  return test::CdtBuilder()
      .standard(2, {0xFF, 0x01})
      .turbo({1166, 583, 584, 583, 1166, 10}, 3, 0, {0x2C, 0xB7})
      .tone(3000, 5)
      .sequence({100, 0, 65535})
      .pure_data(500, 1000, 5, 3, {0x96})
      .pause(1)
      .u8(0x22)  // a skipped group end between played blocks
      .tone(777, 2)
      .pause(0)
      .tone(900, 4)  // after the stop: not played until inserted again
      .bytes();
}

TEST(TapePlay, EveryEdgeComesAtItsConvertedTime) {
  TapeDeck deck;
  ASSERT_TRUE(parse_cdt(deck, "hand.cdt", hand_built_tape()).ok());
  deck.motor = 1;
  EdgeWalker walker(deck);
  uint64_t at = 0;
  for (const PlannedPulse& pulse : planned_tape()) {
    if (pulse.edge) walker.expect_edge_at(at, pulse.what);
    if (testing::Test::HasFatalFailure()) return;
    at += std::max<uint64_t>(pulse.duration, 1);
  }
  EXPECT_EQ(deck.finished, 0);
  walker.advance(at - walker.now());
  const uint8_t level = deck.level;
  clock_tape(deck, 1);  // meets the 0 ms pause
  EXPECT_EQ(deck.finished, 1);
  clock_tape(deck, 100'000'000);
  EXPECT_EQ(deck.level, level) << "a stopped tape plays nothing more";
  EXPECT_EQ(deck.blocks.size(), 1U) << "the block after the stop waits";
}

// A few landmarks of the same tape, worked out by hand: T-state, level just
// after it.
TEST(TapePlay, LandmarksOfTheHandBuiltTape) {
  const uint64_t pilot_end = 3223ULL * 2478;         // 2168 x 8/7 = 2477.7
  const uint64_t syncs_end = pilot_end + 762 + 840;  // 667 and 735
  struct Case {
    const char* what;
    uint64_t tstate;
    uint8_t level;
  };
  const std::vector<Case> cases = {
      {"first pilot edge", 0, 1},
      {"end of first pilot pulse", 2477, 1},
      {"second pilot pulse", 2478, 0},
      {"last pilot pulse (odd count: high)", pilot_end - 1, 1},
      {"sync 1", pilot_end, 0},
      {"sync 2", pilot_end + 762, 1},
      {"first half of bit 0 (a one: 1954)", syncs_end, 0},
      {"second half of bit 0", syncs_end + 1954, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TapeDeck deck;
    ASSERT_TRUE(parse_cdt(deck, "hand.cdt", hand_built_tape()).ok());
    deck.motor = 1;
    EdgeWalker walker(deck);
    walker.advance(c.tstate + 1);
    EXPECT_EQ(deck.level, c.level);
  }
}

// Clocking in uneven instruction-sized steps gives the same level at the
// same T-state as clocking one T-state at a time.
TEST(TapePlay, StepSizeDoesNotChangeTheSignal) {
  const std::vector<uint8_t> tape = test::CdtBuilder()
                                        .turbo({1166, 583, 583, 583, 1166, 40}, 8, 1, {0x2C, 0x47, 0x61})
                                        .sequence({10, 0, 3, 4000})
                                        .pure_data(300, 600, 2, 0, {0x0F})
                                        .bytes();
  TapeDeck fine;
  TapeDeck coarse;
  ASSERT_TRUE(parse_cdt(fine, "a", tape).ok());
  ASSERT_TRUE(parse_cdt(coarse, "b", tape).ok());
  fine.motor = coarse.motor = 1;
  static constexpr uint32_t kSteps[] = {4, 8, 12, 16, 20, 24, 7, 3, 1, 40};
  uint64_t coarse_time = 0;
  uint64_t fine_time = 0;
  size_t flips = 0;
  for (size_t i = 0; coarse.finished == 0; ++i) {
    const uint32_t step = kSteps[i % std::size(kSteps)];
    clock_tape(coarse, step);
    coarse_time += step;
    while (fine_time < coarse_time) {
      const uint8_t before = fine.level;
      clock_tape(fine, 1);
      ++fine_time;
      flips += fine.level != before;
    }
    ASSERT_EQ(coarse.level, fine.level) << "at " << coarse_time;
  }
  EXPECT_EQ(flips, 40U + 2 + 2 * 24 + 4 + 2 * 2);
}

TEST(TapePlay, StandardBlockPilotLengthFollowsTheFlagByte) {
  struct Case {
    std::vector<uint8_t> data;
    uint64_t pilots;
  };
  const std::vector<Case> cases = {{{0x00, 0x01}, 8063}, {{0x7F}, 8063}, {{0x80}, 3223}, {{0xFF}, 3223}, {{}, 3223}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pilots " << c.pilots << " bytes " << c.data.size());
    TapeDeck deck;
    ASSERT_TRUE(parse_cdt(deck, "s", test::CdtBuilder().standard(0, c.data).bytes()).ok());
    deck.motor = 1;
    EdgeWalker walker(deck);
    walker.advance(1);
    walker.expect_edge_at(c.pilots * 2478, "sync 1 after the pilot");
  }
}

TEST(TapePlay, MotorOffOrNoTimeChangesNothing) {
  TapeDeck deck;
  ASSERT_TRUE(parse_cdt(deck, "m", test::CdtBuilder().tone(1000, 3).bytes()).ok());
  deck.motor = 1;
  clock_tape(deck, 10);
  const uint8_t level = deck.level;
  const uint32_t remaining = deck.remaining;
  ASSERT_EQ(level, 1);
  clock_tape(deck, 0);
  deck.motor = 0;
  for (int i = 0; i < 1000; ++i) clock_tape(deck, 4'000'000);
  EXPECT_EQ(deck.level, level);
  EXPECT_EQ(deck.remaining, remaining);
  EXPECT_EQ(deck.finished, 0);
}

TEST(TapePlay, EmptyTapeFinishesAtTheFirstClock) {
  TapeDeck deck;
  ASSERT_TRUE(parse_cdt(deck, "e", test::CdtBuilder().bytes()).ok());
  EXPECT_EQ(deck.finished, 0);
  clock_tape(deck, 4);
  EXPECT_EQ(deck.finished, 0) << "motor off";
  deck.motor = 1;
  clock_tape(deck, 4);
  EXPECT_EQ(deck.finished, 1);
  EXPECT_EQ(deck.level, 0);
}

// Blocks that yield no pulse (a tone of 0 pulses, an empty sequence, skipped
// blocks) are passed over without costing time.
TEST(TapePlay, BlocksWithoutPulsesTakeNoTime) {
  TapeDeck deck;
  ASSERT_TRUE(parse_cdt(deck, "z", test::CdtBuilder().tone(5, 0).sequence({}).u8(0x25).tone(700, 1).bytes()).ok());
  deck.motor = 1;
  clock_tape(deck, 1);
  EXPECT_EQ(deck.level, 1);
  EXPECT_EQ(deck.remaining, at_4mhz(700) - 1);
}

// A data block far longer than one slice of queued pulses plays every bit,
// while the queue never holds more than a slice.
TEST(TapePlay, LongBlocksAreQueuedASliceAtATime) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  TapeDeck deck;
  ASSERT_TRUE(parse_cdt(deck, "l", test::CdtBuilder().pure_data(7, 14, 8, 0, data).tone(70, 1).bytes()).ok());
  deck.motor = 1;
  uint64_t ones = 0;
  for (uint8_t byte : data) ones += static_cast<uint64_t>(std::popcount(byte));
  const uint64_t total = 2 * at_4mhz(7) * (data.size() * 8 - ones) + 2 * at_4mhz(14) * ones;
  EdgeWalker walker(deck);
  size_t most_queued = 0;
  while (walker.now() + 997 < total) {
    walker.advance(997);
    most_queued = std::max(most_queued, deck.pulses.size());
  }
  EXPECT_LE(most_queued, TAPE_PULSE_SLICE);
  const uint8_t level = deck.level;
  walker.expect_edge_at(total, "tone after the data");
  EXPECT_EQ(deck.level, level ^ 1);
}

}  // namespace
}  // namespace corvina
