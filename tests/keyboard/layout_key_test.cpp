/*
 * These tests check how layout keys 0 to 6 reach the emulated keyboard matrix through
 * set_layout_key. They cover the host's Shift, presses that are queued in key_events and land once
 * clock_psg has run long enough, and the hold records left in layout_hold_N. Each scenario is a
 * list of Steps replayed on a fresh Psg, with the whole matrix compared after every step and the
 * queue required to be empty at the end. The other tests read the hold records and the queue
 * directly, check that a release drops only the queued events at its held position, and check that
 * keys outside the table do nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/chips/keyboard.h"
#include "core/chips/psg.h"

namespace corvina {
namespace {

// Host key code sent to set_host_key for the host's Shift press and release steps.
constexpr HostKey kHostLeftShift = 47;

// One scenario action, together with the full set of matrix positions expected down after it; a
// field that a kind does not use stays at its default.
struct Step {
  enum Kind { LayoutPress, LayoutRelease, HostShiftPress, HostShiftRelease, Clock };
  Kind kind;
  uint8_t key = 0;        // layout key for LayoutPress/LayoutRelease
  bool shift = false;     // host Shift state passed with a layout key event
  uint32_t tstates = 0;   // for Clock
  // This is the complete set: any position not listed must read released, so a stray extra press
  // fails the step.
  std::vector<MatrixPosition> pressed;  // every position pressed after the step
};

// Aggregate initialisation in field order: kind, key, shift, tstates, pressed.
Step press(uint8_t key, bool shift, std::vector<MatrixPosition> pressed) {
  return {Step::LayoutPress, key, shift, 0, std::move(pressed)};
}
// Releases always pass Shift as up, although step.shift still reaches set_layout_key for them.
Step release(uint8_t key, std::vector<MatrixPosition> pressed) {
  return {Step::LayoutRelease, key, false, 0, std::move(pressed)};
}
Step host_shift(bool down, std::vector<MatrixPosition> pressed) {
  return {down ? Step::HostShiftPress : Step::HostShiftRelease, 0, false, 0, std::move(pressed)};
}
Step clock(uint32_t tstates, std::vector<MatrixPosition> pressed) {
  return {Step::Clock, 0, false, tstates, std::move(pressed)};
}

std::array<uint8_t, KEYBOARD_LINES> matrix_with(const std::vector<MatrixPosition>& pressed) {
  std::array<uint8_t, KEYBOARD_LINES> matrix{};
  matrix.fill(0xFF);
  // A position listed twice clears the same bit again, so duplicates are harmless.
  for (MatrixPosition p : pressed) matrix[p.row] &= static_cast<uint8_t>(~(1U << p.bit));
  return matrix;
}

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Positions by their AZERTY CPC legends.
constexpr MatrixPosition kShift{2, 5};
constexpr MatrixPosition kUGrave{3, 4};
constexpr MatrixPosition kCaret{3, 2};
constexpr MatrixPosition kHash{2, 3};
constexpr MatrixPosition kDollar{2, 6};
constexpr MatrixPosition kStar{2, 1};
constexpr MatrixPosition kMinus{3, 0};
constexpr MatrixPosition kEight{5, 0};
constexpr MatrixPosition kSix{6, 0};

// The steps inside the scenarios are cumulative: the 39,999 then 1 T-state clocks show that a
// queued press lands at exactly 40,000 in total and not one T-state earlier.
TEST(LayoutKeys, FollowTheirRules) {
  const std::vector<Scenario> scenarios = {
      {"0 without Shift: u grave, now", {press(0, false, {kUGrave}), release(0, {})}},
      {"0 with Shift: the same key, Shift left as it is",
       {host_shift(true, {kShift}), press(0, true, {kShift, kUGrave}), release(0, {kShift}),
        host_shift(false, {})}},
      {"1: caret, now, with and without Shift",
       {press(1, false, {kCaret}), release(1, {}), host_shift(true, {kShift}), press(1, true, {kShift, kCaret}),
        release(1, {kShift})}},
      {"1 keeps no state: repeats press again, every release acts",
       {press(1, false, {kCaret}), press(1, false, {kCaret}), release(1, {}), release(1, {})}},
      {"2 without Shift: hash now, release clears it and Shift",
       {press(2, false, {kHash}), release(2, {})}},
      {"2 with Shift: Shift up now, hash 40,000 T-states later",
       {host_shift(true, {kShift}), press(2, true, {}), clock(39'999, {}), clock(1, {kHash}), release(2, {}),
        clock(80'000, {})}},
      {"2 with Shift released before the queued press lands: the press is dropped",
       {host_shift(true, {kShift}), press(2, true, {}), clock(20'000, {}), release(2, {}), clock(80'000, {})}},
      {"2 repeat presses without Shift",
       {press(2, false, {kHash}), press(2, false, {kHash}), release(2, {})}},
      {"3 without Shift: dollar now, released with Shift",
       {press(3, false, {kDollar}), release(3, {})}},
      {"3 with Shift: Shift up, star queued",
       {host_shift(true, {kShift}), press(3, true, {}), clock(40'000, {kStar}), release(3, {}),
        host_shift(false, {})}},
      {"3 repeat with a different Shift state changes nothing",
       {press(3, false, {kDollar}), host_shift(true, {kShift, kDollar}), press(3, true, {kShift, kDollar}),
        clock(100'000, {kShift, kDollar}), release(3, {})}},
      {"3 released without a press changes nothing",
       {host_shift(true, {kShift}), release(3, {kShift}), host_shift(false, {}), release(3, {})}},
      {"3 with Shift released early: queued star dropped",
       {host_shift(true, {kShift}), press(3, true, {}), clock(39'999, {}), release(3, {}), clock(1, {})}},
      {"4 without Shift: Shift now, star queued; release lifts both",
       {press(4, false, {kShift}), clock(40'000, {kShift, kStar}), release(4, {})}},
      {"4 with Shift: hash now; release leaves the host's Shift down",
       {host_shift(true, {kShift}), press(4, true, {kShift, kHash}), release(4, {kShift}), host_shift(false, {})}},
      {"4 second press before the release changes nothing",
       {press(4, false, {kShift}), press(4, false, {kShift}), press(4, true, {kShift}), clock(40'000, {kShift, kStar}),
        clock(200'000, {kShift, kStar}), release(4, {}), release(4, {})}},
      {"5 without Shift: Shift now, minus only after 40,000 T-states",
       {press(5, false, {kShift}), clock(39'999, {kShift}), clock(1, {kShift, kMinus}), release(5, {})}},
      {"5 without Shift released before the queued press: both end released",
       {press(5, false, {kShift}), clock(10'000, {kShift}), release(5, {}), clock(100'000, {})}},
      {"5 with Shift: the 8 key now under the host's Shift; release leaves that Shift down",
       {host_shift(true, {kShift}), press(5, true, {kShift, kEight}), clock(40'000, {kShift, kEight}),
        release(5, {kShift}), host_shift(false, {})}},
      {"5 typed twice with Shift held: both presses give Shift with 8",
       {host_shift(true, {kShift}), press(5, true, {kShift, kEight}), release(5, {kShift}),
        press(5, true, {kShift, kEight}), release(5, {kShift}), host_shift(false, {})}},
      {"6 without Shift: minus now", {press(6, false, {kMinus}), release(6, {})}},
      {"6 with Shift: the 6 key now under the host's Shift",
       {host_shift(true, {kShift}), press(6, true, {kShift, kSix}), release(6, {kShift}), host_shift(false, {})}},
      {"6 releases what it pressed although Shift changed in between",
       {press(6, false, {kMinus}), host_shift(true, {kShift, kMinus}), press(6, true, {kShift, kMinus}),
        release(6, {kShift}), host_shift(false, {})}},
      {"5 pressed again after its release acts again",
       {press(5, false, {kShift}), release(5, {}), press(5, false, {kShift}), clock(40'000, {kShift, kMinus}),
        release(5, {})}},
  };

  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // A new Psg for each scenario, so no hold records, queued events or Shift state carry over
    // from the scenario before.
    Psg psg;
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
      // Step indexes count from 0, in the order the scenario lists them.
      SCOPED_TRACE(testing::Message() << "step " << i);
      const Step& step = scenario.steps[i];
      switch (step.kind) {
        case Step::LayoutPress: set_layout_key(psg, step.key, true, step.shift); break;
        case Step::LayoutRelease: set_layout_key(psg, step.key, false, step.shift); break;
        case Step::HostShiftPress: set_host_key(psg, kHostLeftShift, true); break;
        case Step::HostShiftRelease: set_host_key(psg, kHostLeftShift, false); break;
        // Advances queued key events by the given T-states; matrix changes from the queue appear
        // only here.
        case Step::Clock: clock_psg(psg, step.tstates); break;
      }
      // Compares all KEYBOARD_LINES lines, not only the lines the step touched.
      EXPECT_EQ(psg.keyboard_matrix, matrix_with(step.pressed));
    }
    // A queued press that outlives its key's release would fail here, even after a matching final
    // matrix.
    EXPECT_TRUE(psg.key_events.empty()) << "a scenario ends with nothing pending";
  }
}

// Expected hold records: key 3 with Shift and keys 4 and 5 without Shift each queue one delayed
// event, while key 6 with Shift only records what it pressed at once. That makes three queued
// events.
TEST(LayoutKeys, HoldsRecordWhatWasPressed) {
  Psg psg;
  set_layout_key(psg, 3, true, true);
  set_layout_key(psg, 4, true, false);
  set_layout_key(psg, 5, true, false);
  set_layout_key(psg, 6, true, true);
  EXPECT_EQ(psg.layout_hold_3, (LayoutKeyHold{2, 1, 0}));
  EXPECT_EQ(psg.layout_hold_4, (LayoutKeyHold{2, 1, 1}));
  EXPECT_EQ(psg.layout_hold_5, (LayoutKeyHold{3, 0, 1}));
  EXPECT_EQ(psg.layout_hold_6, (LayoutKeyHold{6, 0, 0}));
  ASSERT_EQ(psg.key_events.size(), 3U);
  EXPECT_EQ(psg.key_events[0], (KeyEvent{2, KEY_EVENT_DELAY_TSTATES, 1, 1}));
  EXPECT_EQ(psg.key_events[1], (KeyEvent{2, KEY_EVENT_DELAY_TSTATES, 1, 1}));
  EXPECT_EQ(psg.key_events[2], (KeyEvent{3, KEY_EVENT_DELAY_TSTATES, 0, 1}));

  set_layout_key(psg, 4, false, false);
  EXPECT_EQ(psg.layout_hold_4, std::nullopt);
  EXPECT_EQ(psg.layout_hold_3, (LayoutKeyHold{2, 1, 0}));
  // Releasing 4 dropped every queued event of line 2 bit 1, including the one
  // that key 3 queued: the queue knows positions, not owners.
  ASSERT_EQ(psg.key_events.size(), 1U);
  EXPECT_EQ(psg.key_events[0].row, 3U);

  // Pressed with Shift, key 4 records a different bit and last field than it did without Shift.
  set_layout_key(psg, 4, true, true);
  EXPECT_EQ(psg.layout_hold_4, (LayoutKeyHold{2, 3, 0}));
  // Releasing everything clears every hold; the release of 5 drops the last queued event.
  set_layout_key(psg, 3, false, false);
  set_layout_key(psg, 4, false, false);
  set_layout_key(psg, 5, false, false);
  set_layout_key(psg, 6, false, false);
  EXPECT_EQ(psg.layout_hold_3, std::nullopt);
  EXPECT_EQ(psg.layout_hold_4, std::nullopt);
  EXPECT_EQ(psg.layout_hold_5, std::nullopt);
  EXPECT_EQ(psg.layout_hold_6, std::nullopt);
  EXPECT_TRUE(psg.key_events.empty());
}

// Queued events at other positions survive a release, even one on the same line with another bit.
TEST(LayoutKeys, ReleaseDropsOnlyTheHeldPositionsEvents) {
  Psg psg;
  queue_key_event(psg, 6, 6, true);
  set_layout_key(psg, 5, true, false);  // queues 3,0
  // This queued release shares key 5's position, so it is dropped along with key 5's queued press.
  queue_key_event(psg, 3, 0, false);    // same position, a release
  queue_key_event(psg, 3, 1, true);     // same line, other bit
  queue_key_event(psg, 0, 0, true);
  set_layout_key(psg, 5, false, false);
  // The surviving entries keep their queue order.
  const std::vector<KeyEvent> expected = {
      {6, KEY_EVENT_DELAY_TSTATES, 6, 1},
      {3, KEY_EVENT_DELAY_TSTATES, 1, 1},
      {0, KEY_EVENT_DELAY_TSTATES, 0, 1},
  };
  EXPECT_EQ(psg.key_events, expected);
}

// Key 7 and NO_LAYOUT_KEY fall outside the table: pressed or released, with or without Shift,
// every line stays at 0xFF and nothing is queued.
TEST(LayoutKeys, KeysOutsideTheTableDoNothing) {
  Psg psg;
  set_layout_key(psg, 7, true, false);
  set_layout_key(psg, NO_LAYOUT_KEY, true, true);
  set_layout_key(psg, NO_LAYOUT_KEY, false, true);
  for (uint8_t line : psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
  EXPECT_TRUE(psg.key_events.empty());
}

}  // namespace
}  // namespace corvina
