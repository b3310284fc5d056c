/*
 * Keeps no state of its own: the caller carries the deadline, and SpeedStats holds the statistics
 * window.
 */
#include "corvina/app/pacing.h"

namespace corvina {

std::chrono::nanoseconds frame_duration(uint32_t tstates) {
  // A zero-length frame would leave the deadline where it is and the loop would spin without
  // sleeping; 80,000 T-states give 20 ms.
  if (tstates == 0) return PAUSED_FRAME_TIME;
  return T_STATE_NS * static_cast<int64_t>(tstates);
}

PacingDecision pace_frame(Instant deadline, Instant now, uint32_t tstates) {
  const auto duration = frame_duration(tstates);
  if (now < deadline) return PacingDecision{deadline, deadline + duration, false};
  return PacingDecision{std::nullopt, now + duration, true};
}

std::optional<SpeedReport> update_speed_stats(SpeedStats& stats, uint32_t tstates, Instant now) {
  stats.cycles += tstates;
  if (now < stats.window_start || now - stats.window_start < std::chrono::seconds(1)) return std::nullopt;
  // For example 4,000,000 T-states over one real second give 1.0 emulated second and 100 %.
  const float emulated_s = static_cast<float>(static_cast<double>(stats.cycles) * 250e-9);
  const float real_s = std::chrono::duration<float>(now - stats.window_start).count();
  const SpeedReport report{emulated_s * 100.0F / real_s, stats.late_frames};
  // The new window starts at now, so time past the second counts toward the next report.
  stats.window_start = now;
  stats.cycles = 0;
  stats.late_frames = 0;
  return report;
}

}  // namespace corvina
