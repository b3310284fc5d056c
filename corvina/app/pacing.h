// Frame pacing: emulated time follows real time at 4 MHz. Each frame's
// deadline advances by exactly the emulated duration of the slice it ran, so
// the speed averages 100 % however long each host frame takes; a frame that
// starts after its deadline does not try to catch up (which would run the
// CPC in bursts) but restarts the deadline from the present and is counted
// as late. Pure functions over an injected clock's instants.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/machine/step.h"

namespace corvina {

using MonotonicClock = std::chrono::steady_clock;
using Instant = MonotonicClock::time_point;

// One T-state at 4 MHz.
inline constexpr std::chrono::nanoseconds T_STATE_NS{250};
// A slice ends at the CRTC's VSYNC or after two PAL frames' time, whichever
// comes first (one rule, shared with the core's run_frame).
inline constexpr uint32_t MAX_CYCLES_PER_FRAME = FRAME_SLICE_TSTATES;
// The frame time of a stopped machine, which runs no T-states.
inline constexpr std::chrono::nanoseconds PAUSED_FRAME_TIME = std::chrono::milliseconds(20);

// T x 250 ns, or PAUSED_FRAME_TIME when T is 0.
std::chrono::nanoseconds frame_duration(uint32_t tstates);

struct PacingDecision {
  std::optional<Instant> sleep_until;  // set when the deadline lies ahead
  Instant next_deadline;
  bool late = false;
};

// The deadline rule for a frame that ran `tstates`, decided at `now`.
PacingDecision pace_frame(Instant deadline, Instant now, uint32_t tstates);

// The once-a-second speed figures kept for the status report.
struct SpeedStats {
  Instant window_start{};
  uint64_t cycles = 0;
  uint32_t late_frames = 0;  // frames that began after their deadline in this window
};

struct SpeedReport {
  float speed_percent = 0.0F;  // emulated time x 100 / real time
  uint32_t late_frames = 0;
};

// Adds a frame's T-states; when at least one second has passed since the
// window started (a clock gone backwards counts as not yet), returns the
// window's figures and starts a new window at `now`.
std::optional<SpeedReport> update_speed_stats(SpeedStats& stats, uint32_t tstates, Instant now);

}  // namespace corvina
