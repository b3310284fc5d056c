/*
 * Tests typing text into the emulated keyboard. Parsing turns text into a queue of matrix
 * positions and logs the characters that have none. A state machine then presses and releases
 * those keys in the PSG's keyboard matrix, where a pressed key is a cleared bit and a released
 * line reads 0xFF. The timing tests call autotype_tick with steps of many sizes and check a fixed
 * schedule: a 12,000,000 T-state wait, then 160,000 T-states down and 240,000 up per key, with
 * Shift held alone before and after each shifted key.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <utility>

#include "base/applog.h"
#include "core/chips/psg.h"
#include "core/machine/autotype.h"

namespace corvina {
namespace {

constexpr const char* kSkipPrefix = "Autocmd: character(s) skipped, no keyboard equivalent: ";

// Copies the queue into a vector so it can be compared with an expected list.
std::vector<AutotypeKey> queue_of(const Autotype& autotype) {
  return {autotype.keys.begin(), autotype.keys.end()};
}

// A key reads as pressed when its bit in the matrix line is cleared.
bool pressed(const Psg& psg, uint64_t row, uint8_t bit) { return (psg.keyboard_matrix[row] & (1U << bit)) == 0; }

// Keys by their positions in the AZERTY CPC matrix (line, bit).
constexpr AutotypeKey kReturn{2, 2, 0};
constexpr AutotypeKey kSpace{5, 7, 0};
constexpr AutotypeKey kP{3, 3, 0};
constexpr AutotypeKey kR{6, 2, 0};
constexpr AutotypeKey kI{4, 3, 0};
constexpr AutotypeKey kN{5, 6, 0};
constexpr AutotypeKey kT{6, 3, 0};
constexpr AutotypeKey kA{8, 3, 0};
// The third field is 1 for a key typed with Shift: on AZERTY the digits are shifted characters.
constexpr AutotypeKey kShifted1{8, 0, 1};
constexpr AutotypeKey kShifted0{4, 0, 1};
constexpr AutotypeKey kUGrave{3, 4, 0};

TEST(AutotypeParse, BuildsTheQueue) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<AutotypeKey> keys;
  };
  const std::vector<Case> cases = {
      {"a BASIC line", "10 PRINT\n", {kShifted1, kShifted0, kSpace, kP, kR, kI, kN, kT, kReturn}},
      {"letters fold to upper case", "aA", {kA, kA}},
      {"lower-case line", "print", {kP, kR, kI, kN, kT}},
      {"carriage return is Return too", "\r\n", {kReturn, kReturn}},
      {"u grave, both cases", "\xC3\xB9\xC3\x99", {kUGrave, kUGrave}},
      {"digits, full stop and minus", "9.-", {{4, 1, 1}, {4, 7, 1}, {3, 0, 0}}},
      {"double quote is the unshifted 3 key, 3 the shifted one", "\"3", {{7, 1, 0}, {7, 1, 1}}},
      {"comma and colon", ",:", {{4, 6, 0}, {3, 7, 0}}},
      {"every letter",
       "abcdefghijklmnopqrstuvwxyz",
       {{8, 3, 0}, {6, 6, 0}, {7, 6, 0}, {7, 5, 0}, {7, 2, 0}, {6, 5, 0}, {6, 4, 0}, {5, 4, 0}, {4, 3, 0},
        {5, 5, 0}, {4, 5, 0}, {4, 4, 0}, {3, 5, 0}, {5, 6, 0}, {4, 2, 0}, {3, 3, 0}, {8, 5, 0}, {6, 2, 0},
        {7, 4, 0}, {6, 3, 0}, {5, 2, 0}, {6, 7, 0}, {8, 7, 0}, {7, 7, 0}, {5, 3, 0}, {7, 3, 0}}},
      {"every digit",
       "0123456789",
       {{4, 0, 1}, {8, 0, 1}, {8, 1, 1}, {7, 1, 1}, {7, 0, 1}, {6, 1, 1}, {6, 0, 1}, {5, 1, 1}, {5, 0, 1},
        {4, 1, 1}}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    take_log_messages();
    const Autotype autotype = parse_autotype_text(c.text);
    EXPECT_EQ(queue_of(autotype), c.keys);
    EXPECT_EQ(autotype.state, AutotypeState::Waiting);
    // Every parse starts in Waiting with the 12,000,000 T-state wait on the timer, whatever the
    // text.
    EXPECT_EQ(autotype.timer, 12'000'000U);
    // No log line when every character has a key.
    EXPECT_TRUE(take_log_messages().empty());
  }
}

TEST(AutotypeParse, LogsSkippedCharactersOnce) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<AutotypeKey> keys;
    std::string skipped;
  };
  const std::vector<Case> cases = {
      {"accent and punctuation", "\xC3\xA9!", {}, "['é', '!']"},
      {"duplicates kept, in order, around typed keys", "a!b!\xC3\xA9", {kA, {6, 6, 0}}, "['!', '!', 'é']"},
      {"tab escaped", "\ta", {kA}, "['\\t']"},
      {"quote and backslash escaped", "'\\", {}, "['\\'', '\\\\']"},
      {"controls as unicode escapes", std::string("\x01\x7F", 2), {}, "['\\u{1}', '\\u{7f}']"},
      {"NUL", std::string("\0", 1), {}, "['\\0']"},
      {"characters beyond the BMP", "\xF0\x9F\x98\x80", {}, "['\xF0\x9F\x98\x80']"},
      {"upper-case accented letters other than U grave", "\xC3\x89", {}, "['\xC3\x89']"},
      {"other punctuation", "?()", {}, "['?', '(', ')']"},
      {"a stray continuation byte", "a\x80z", {kA, {7, 3, 0}}, "['\xEF\xBF\xBD']"},
      {"a truncated sequence at the end", "a\xE2\x82", {kA}, "['\xEF\xBF\xBD']"},
      {"a lead byte followed by ASCII", "\xC3z", {{7, 3, 0}}, "['\xEF\xBF\xBD']"},
      {"bytes that never start UTF-8", "\xFF\xFE\xC0\xC1", {}, "['\xEF\xBF\xBD', '\xEF\xBF\xBD', '\xEF\xBF\xBD', '\xEF\xBF\xBD']"},
      {"an encoded surrogate", "\xED\xA0\x80", {}, "['\xEF\xBF\xBD', '\xEF\xBF\xBD', '\xEF\xBF\xBD']"},
      {"a lone lead byte", "\xF4", {}, "['\xEF\xBF\xBD']"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    take_log_messages();
    const Autotype autotype = parse_autotype_text(c.text);
    EXPECT_EQ(queue_of(autotype), c.keys);
    const std::vector<std::string> expected = {std::string(kSkipPrefix) + c.skipped};
    EXPECT_EQ(take_log_messages(), expected);
  }
}

// Runs `autotype` in steps of `step` T-states until `total` have passed.
void run_for(Autotype& autotype, Psg& psg, uint64_t total, uint32_t step) {
  // The last call may overshoot total when step does not divide it; the tests below use totals
  // that are multiples of 4 with a step of 4.
  for (uint64_t done = 0; done < total; done += step) autotype_tick(autotype, psg, step);
}

TEST(AutotypeTiming, OneLongTickRunsSeveralTransitions) {
  take_log_messages();
  Autotype autotype = parse_autotype_text("ab");
  Psg psg;
  // 12,400,000 = 12,000,000 wait + 160,000 down for a + 240,000 up, which ends exactly when b goes
  // down.
  autotype_tick(autotype, psg, 12'400'000);
  // a pressed and released, b pressed: the 240,000 T-states left after the
  // release exactly cover the key-up time and do not stop the chain.
  EXPECT_EQ(autotype.state, AutotypeState::KeyDown);
  // b has just been pressed, so its full 160,000 down time is left.
  EXPECT_EQ(autotype.timer, 160'000U);
  EXPECT_FALSE(pressed(psg, 8, 3));
  EXPECT_TRUE(pressed(psg, 6, 6));
  EXPECT_EQ(autotype.current_row, 6U);
  EXPECT_EQ(autotype.current_bit, 6);
  // Keys leave the queue as they are pressed, so b's press empties it.
  EXPECT_TRUE(autotype.keys.empty());
}

TEST(AutotypeTiming, SmallTicksMeetEveryBoundaryExactly) {
  // Transitions and the call (4 T-states each) on which they must happen.
  struct Expect {
    uint64_t total_tstates;  // after this many T-states
    AutotypeState state;
    bool a_down;
    bool b_down;
  };
  const std::vector<Expect> timeline = {
      {11'999'996, AutotypeState::Waiting, false, false},
      {12'000'000, AutotypeState::KeyDown, true, false},
      {12'159'996, AutotypeState::KeyDown, true, false},
      {12'160'000, AutotypeState::KeyUp, false, false},
      {12'399'996, AutotypeState::KeyUp, false, false},
      {12'400'000, AutotypeState::KeyDown, false, true},
      {12'559'996, AutotypeState::KeyDown, false, true},
      {12'560'000, AutotypeState::KeyUp, false, false},
      {12'799'996, AutotypeState::KeyUp, false, false},
      {12'800'000, AutotypeState::Done, false, false},
      {20'000'000, AutotypeState::Done, false, false},
  };
  take_log_messages();
  Autotype autotype = parse_autotype_text("ab");
  Psg psg;
  uint64_t elapsed = 0;
  for (const Expect& e : timeline) {
    SCOPED_TRACE(testing::Message() << e.total_tstates << " T-states");
    // The step of 4 divides every gap, so each check lands exactly on the boundary call or just
    // before it.
    run_for(autotype, psg, e.total_tstates - elapsed, 4);
    elapsed = e.total_tstates;
    EXPECT_EQ(autotype.state, e.state);
    EXPECT_EQ(pressed(psg, 8, 3), e.a_down);
    EXPECT_EQ(pressed(psg, 6, 6), e.b_down);
  }
}

// Shift goes down a whole keyboard scan period (79,872 T-states) before a
// shifted key and comes up as long after it: a scan that reads the matrix
// line by line can never see the key without Shift. Between characters the
// whole matrix is released.
TEST(AutotypeTiming, ShiftSurroundsAShiftedKeyByMoreThanAScan) {
  // The keyboard scan period that Shift must exceed on both sides of a shifted key.
  constexpr uint64_t SCAN_PERIOD = 79'872;
  take_log_messages();
  Autotype autotype = parse_autotype_text("a1b.2");
  Psg psg;
  uint64_t now = 0;
  bool shift_was_down = false;
  bool key_was_down = false;
  uint64_t shift_down_at = 0;
  uint64_t key_down_at = 0;
  uint64_t key_up_at = 0;
  std::vector<std::pair<uint64_t, uint64_t>> leads;  // shift to key, key to shift, per shifted key
  for (int i = 0; i < 20'000 && autotype.state != AutotypeState::Done; ++i) {
    autotype_tick(autotype, psg, 1'000);
    now += 1'000;
    const bool shift_down = pressed(psg, 2, 5);
    const bool key_down = autotype.state == AutotypeState::KeyDown;
    if (key_down) {
      EXPECT_TRUE(pressed(psg, autotype.current_row, autotype.current_bit));
      EXPECT_EQ(shift_down, autotype.current_shift == 1) << "at tick " << i;
    } else if (autotype.state == AutotypeState::ShiftDown || autotype.state == AutotypeState::ShiftUp) {
      EXPECT_TRUE(shift_down);
      for (size_t line = 0; line < psg.keyboard_matrix.size(); ++line) {
        EXPECT_EQ(psg.keyboard_matrix[line], line == 2 ? 0xDF : 0xFF) << "Shift alone, at tick " << i;
      }
    } else {
      for (uint8_t line : psg.keyboard_matrix) EXPECT_EQ(line, 0xFF) << "at tick " << i;
    }
    if (shift_down && !shift_was_down) shift_down_at = now;
    if (key_down && !key_was_down) key_down_at = now;
    if (!key_down && key_was_down) key_up_at = now;
    // Recorded when Shift is released: how long Shift led the key, and how long it stayed down
    // after the key was released.
    if (!shift_down && shift_was_down) leads.push_back({key_down_at - shift_down_at, now - key_up_at});
    shift_was_down = shift_down;
    key_was_down = key_down;
  }
  EXPECT_EQ(autotype.state, AutotypeState::Done);
  // a and b are unshifted, so only the three shifted characters give an entry.
  ASSERT_EQ(leads.size(), 3u);  // 1, . and 2
  for (const auto& [before, after] : leads) {
    EXPECT_GT(before, SCAN_PERIOD);
    EXPECT_GT(after, SCAN_PERIOD);
  }
}

TEST(AutotypeTiming, OddStepSizesTypeTheSameKeysAtTheSamePace) {
  // Whatever the step sizes, the keys go down in order and the whole text
  // takes the same time (to within one step).
  for (uint32_t step : {1U, 3U, 7U, 23U, 4'000U, 79'872U, 400'000U, 1'000'000U}) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    take_log_messages();
    Autotype autotype = parse_autotype_text("10 PRINT\n");
    Psg psg;
    std::vector<AutotypeKey> typed;
    uint64_t elapsed = 0;
    uint8_t last_state = 0;
    // The elapsed bound stops the loop if the typing never reaches Done.
    while (autotype.state != AutotypeState::Done && elapsed < 100'000'000) {
      autotype_tick(autotype, psg, step);
      elapsed += step;
      // A key is recorded on entry into KeyDown; with steps of 160,000 or more, one call can pass
      // through a whole down phase, so keys can be missed.
      if (autotype.state == AutotypeState::KeyDown && static_cast<uint8_t>(autotype.state) != last_state) {
        typed.push_back({autotype.current_row, autotype.current_bit, autotype.current_shift});
      }
      last_state = static_cast<uint8_t>(autotype.state);
    }
    // Nine keys, two of them shifted (Shift alone before and after each).
    const uint64_t end = 12'000'000ULL + 9 * 400'000ULL + 2 * 2 * uint64_t{AUTOTYPE_SHIFT_LEAD_TSTATES};
    EXPECT_GE(elapsed, end);
    EXPECT_LT(elapsed, end + step);
    if (step < 160'000) {
      // Small steps see every key down.
      const std::vector<AutotypeKey> expected = {kShifted1, kShifted0, kSpace, kP, kR, kI, kN, kT, kReturn};
      EXPECT_EQ(typed, expected);
    }
    // However it is stepped, the typing ends with every matrix line released.
    for (uint8_t line : psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
  }
}

TEST(AutotypeTiming, EmptyTextIsDoneAfterTheWait) {
  take_log_messages();
  Autotype autotype = parse_autotype_text("");
  Psg psg;
  // One T-state short of the wait leaves 1 on the timer; the next T-state ends it, and with no
  // keys queued the state goes straight to Done.
  autotype_tick(autotype, psg, 11'999'999);
  EXPECT_EQ(autotype.state, AutotypeState::Waiting);
  EXPECT_EQ(autotype.timer, 1U);
  autotype_tick(autotype, psg, 1);
  EXPECT_EQ(autotype.state, AutotypeState::Done);
}

TEST(AutotypeTiming, DoneAndZeroLengthTicksChangeNothing) {
  take_log_messages();
  Autotype autotype = parse_autotype_text("a");
  Psg psg;
  // A zero-length tick leaves the timer unchanged.
  autotype_tick(autotype, psg, 0);
  EXPECT_EQ(autotype.timer, 12'000'000U);
  autotype_tick(autotype, psg, 12'000'000);
  ASSERT_EQ(autotype.state, AutotypeState::KeyDown);
  autotype_tick(autotype, psg, 0);  // a stopped machine's step
  EXPECT_EQ(autotype.timer, 160'000U);
  // 160,000 down plus 240,000 up finishes the only key.
  autotype_tick(autotype, psg, 400'000);
  ASSERT_EQ(autotype.state, AutotypeState::Done);
  // A Done autotype leaves the matrix alone, whoever presses keys now.
  psg.keyboard_matrix[8] = 0x00;
  autotype_tick(autotype, psg, 1'000'000);
  EXPECT_EQ(psg.keyboard_matrix[8], 0x00);
  EXPECT_EQ(autotype.state, AutotypeState::Done);
}

TEST(AutotypeTiming, PowerCycleDoesNotRestartTheTyping) {
  take_log_messages();
  Autotype autotype = parse_autotype_text("ab");
  Psg psg;
  autotype_tick(autotype, psg, 12'000'000);
  ASSERT_TRUE(pressed(psg, 8, 3));
  // The machine's power cycle puts a fresh Psg in place; the typing goes on
  // on its own timer into the new matrix.
  psg = Psg{};
  // The key-up lands in the new matrix, whose keys start released anyway.
  autotype_tick(autotype, psg, 160'000);
  EXPECT_EQ(autotype.state, AutotypeState::KeyUp);
  autotype_tick(autotype, psg, 240'000);
  // After the 240,000 up time, b goes down in the fresh matrix and a stays up.
  EXPECT_TRUE(pressed(psg, 6, 6));
  EXPECT_FALSE(pressed(psg, 8, 3));
}

}  // namespace
}  // namespace corvina
