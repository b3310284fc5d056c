/*
 * Tests the PSG's delayed key events. queue_key_event appends an event 40,000 T-states ahead,
 * clock_psg counts every queued event down and applies those that fall due to the keyboard matrix,
 * and drop_key_events removes the queued events of one position. A press clears its bit in a line
 * that starts at 0xFF.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/chips/psg.h"

namespace corvina {
namespace {

TEST(KeyEvents, QueuedFortyThousandTstatesAhead) {
  Psg psg;
  queue_key_event(psg, 4, 4, true);
  queue_key_event(psg, 9, 7, false);
  // Each event reads as line, remaining delay, bit, then 1 for a press or 0 for a release; the
  // first two arguments of queue_key_event are line and bit.
  const std::vector<KeyEvent> expected = {{4, 40'000, 4, 1}, {9, 40'000, 7, 0}};
  EXPECT_EQ(psg.key_events, expected);
}

TEST(KeyEvents, CountDownAndFallDueAtTheirDelay) {
  struct Case {
    const char* name;
    std::vector<uint32_t> clocks;
    bool pressed_after;
    uint32_t delay_left;  // when still queued
  };
  const std::vector<Case> cases = {
      {"one T-state short", {39'999}, false, 1},
      {"exactly the delay", {40'000}, true, 0},
      {"past the delay", {1'000'000}, true, 0},
      {"in small steps", {10'000, 10'000, 10'000, 9'999}, false, 1},
      {"in small steps to the end", {10'000, 10'000, 10'000, 10'000}, true, 0},
      {"a zero-length step changes nothing", {0}, false, 40'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Psg psg;
    queue_key_event(psg, 4, 4, true);
    for (uint32_t tstates : c.clocks) clock_psg(psg, tstates);
    EXPECT_EQ(psg.keyboard_matrix[4] == 0xEF, c.pressed_after);
    if (c.pressed_after) {
      EXPECT_TRUE(psg.key_events.empty());
    } else {
      ASSERT_EQ(psg.key_events.size(), 1U);
      EXPECT_EQ(psg.key_events[0].delay, c.delay_left);
    }
  }
}

TEST(KeyEvents, EventsDueInOneCallApplyInQueueOrder) {
  {
    SCOPED_TRACE("press then release: ends released");
    Psg psg;
    queue_key_event(psg, 2, 5, true);
    queue_key_event(psg, 2, 5, false);
    clock_psg(psg, 40'000);
    EXPECT_EQ(psg.keyboard_matrix[2], 0xFF);
    EXPECT_TRUE(psg.key_events.empty());
  }
  {
    SCOPED_TRACE("release then press: ends pressed");
    Psg psg;
    queue_key_event(psg, 2, 5, false);
    queue_key_event(psg, 2, 5, true);
    clock_psg(psg, 40'000);
    EXPECT_EQ(psg.keyboard_matrix[2], 0xDF);
  }
  {
    SCOPED_TRACE("a later-queued event due first lets the earlier one wait");
    Psg psg;
    queue_key_event(psg, 1, 0, true);
    // After 30,000 T-states the first event has 10,000 left while the next two start at 40,000.
    // The next 10,000 make only the first due, giving 0xFE with the others at 30,000; the final
    // 30,000 apply both, clearing bits 1 and 2 as well for 0xF8.
    clock_psg(psg, 30'000);
    queue_key_event(psg, 1, 1, true);
    queue_key_event(psg, 1, 2, true);
    clock_psg(psg, 10'000);
    EXPECT_EQ(psg.keyboard_matrix[1], 0xFE);
    const std::vector<KeyEvent> waiting = {{1, 30'000, 1, 1}, {1, 30'000, 2, 1}};
    EXPECT_EQ(psg.key_events, waiting);
    clock_psg(psg, 30'000);
    EXPECT_EQ(psg.keyboard_matrix[1], 0xF8);
    EXPECT_TRUE(psg.key_events.empty());
  }
}

TEST(KeyEvents, StillQueuedEventsKeepTheirOrder) {
  Psg psg;
  queue_key_event(psg, 0, 0, true);
  clock_psg(psg, 20'000);
  queue_key_event(psg, 0, 1, true);
  queue_key_event(psg, 0, 2, true);
  clock_psg(psg, 20'000);  // the first falls due between the two others
  queue_key_event(psg, 0, 3, true);
  // The event that fell due goes from the front without reordering the rest, and the event queued
  // afterwards joins the end with the full 40,000.
  const std::vector<KeyEvent> expected = {{0, 20'000, 1, 1}, {0, 20'000, 2, 1}, {0, 40'000, 3, 1}};
  EXPECT_EQ(psg.key_events, expected);
  EXPECT_EQ(psg.keyboard_matrix[0], 0xFE);
}

TEST(KeyEvents, DropRemovesOnePositionOnly) {
  Psg psg;
  queue_key_event(psg, 3, 0, true);
  queue_key_event(psg, 3, 1, true);
  queue_key_event(psg, 3, 0, false);
  queue_key_event(psg, 4, 0, true);
  drop_key_events(psg, 3, 0);
  const std::vector<KeyEvent> expected = {{3, 40'000, 1, 1}, {4, 40'000, 0, 1}};
  EXPECT_EQ(psg.key_events, expected);
}

}  // namespace
}  // namespace corvina
