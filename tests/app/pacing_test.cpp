// The deadline rule and the speed statistics, driven by a fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "corvina/app/frame_work.h"
#include "corvina/app/pacing.h"

namespace corvina {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const Instant START = Instant{} + std::chrono::hours(1);

TEST(Pacing, FrameDurationFollowsTheEmulatedTime) {
  EXPECT_EQ(frame_duration(79'872), microseconds(19'968));  // one PAL frame
  EXPECT_EQ(frame_duration(MAX_CYCLES_PER_FRAME), microseconds(39'936));
  EXPECT_EQ(frame_duration(0), milliseconds(20));  // a stopped machine
  EXPECT_EQ(frame_duration(4), nanoseconds(1'000));
  EXPECT_EQ(MAX_CYCLES_PER_FRAME, 159'744u);
}

TEST(Pacing, SleepsUntilAFutureDeadlineAndAdvancesItByTheFrame) {
  const Instant deadline = START + milliseconds(5);
  const PacingDecision decision = pace_frame(deadline, START, 79'872);
  ASSERT_TRUE(decision.sleep_until.has_value());
  EXPECT_EQ(*decision.sleep_until, deadline);
  EXPECT_EQ(decision.next_deadline, deadline + microseconds(19'968));
  EXPECT_FALSE(decision.late);
}

TEST(Pacing, ALateFrameRestartsTheDeadlineFromNow) {
  for (const nanoseconds lateness : {nanoseconds(0), nanoseconds(1), nanoseconds(milliseconds(300))}) {
    SCOPED_TRACE(lateness.count());
    const Instant now = START + lateness;
    const PacingDecision decision = pace_frame(START, now, MAX_CYCLES_PER_FRAME);
    EXPECT_FALSE(decision.sleep_until.has_value());
    EXPECT_TRUE(decision.late);
    EXPECT_EQ(decision.next_deadline, now + microseconds(39'936));
  }
}

// The loop's own use: the deadline starts at the loop's start instant, so
// the first frame is late; afterwards a host that keeps up sleeps each frame
// to a deadline that advances by exactly the emulated time.
TEST(Pacing, TheLoopCountsTheFirstFrameLateAndThenKeepsTheBeat) {
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  state.frame_deadline = START;
  state.stats.window_start = START;
  std::vector<Instant> sleeps;
  const auto sleep = [&](Instant until) { sleeps.push_back(until); };

  Instant now = START;  // the first frame's work took no time at all
  pace_after_frame(state, 79'872, now, sleep);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(state.stats.late_frames, 1u);
  EXPECT_EQ(state.frame_deadline, START + microseconds(19'968));

  now += milliseconds(3);
  pace_after_frame(state, 0, now, sleep);
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_EQ(sleeps[0], START + microseconds(19'968));
  EXPECT_EQ(state.frame_deadline, START + microseconds(39'968));
  EXPECT_EQ(state.stats.late_frames, 1u);
}

TEST(SpeedStatistics, ReportOnceASecondAndStartANewWindow) {
  SpeedStats stats;
  stats.window_start = START;
  stats.late_frames = 3;
  // 50 frames of 79,872 T-states in 0.9984 s of emulated time.
  for (int frame = 0; frame < 49; ++frame) {
    EXPECT_FALSE(update_speed_stats(stats, 79'872, START + milliseconds(20 * frame)).has_value());
  }
  const Instant end = START + milliseconds(1000);
  const std::optional<SpeedReport> report = update_speed_stats(stats, 79'872, end);
  ASSERT_TRUE(report.has_value());
  EXPECT_NEAR(report->speed_percent, 99.84, 0.01);
  EXPECT_EQ(report->late_frames, 3u);
  EXPECT_EQ(stats.window_start, end);
  EXPECT_EQ(stats.cycles, 0u);
  EXPECT_EQ(stats.late_frames, 0u);
}

TEST(SpeedStatistics, AStoppedMachineRunsAtZeroAndABackwardClockWaits) {
  SpeedStats stats;
  stats.window_start = START;
  EXPECT_FALSE(update_speed_stats(stats, 0, START - milliseconds(5000)).has_value());
  const std::optional<SpeedReport> report = update_speed_stats(stats, 0, START + milliseconds(1500));
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->speed_percent, 0.0F);
}

TEST(SpeedStatistics, TheSecondsFiguresGoIntoTheMachine) {
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  state.stats.window_start = START;
  state.stats.late_frames = 2;
  EXPECT_FALSE(update_statistics(state, 2'000'000, START + milliseconds(999)));
  EXPECT_EQ(state.machine.speed_percent, 100.0F);  // untouched until a second has passed
  EXPECT_TRUE(update_statistics(state, 2'000'000, START + milliseconds(2000)));
  EXPECT_FLOAT_EQ(state.machine.speed_percent, 50.0F);
  EXPECT_EQ(state.machine.late_frames, 2u);
}

}  // namespace
}  // namespace corvina
