// The headless steps of one main-loop frame, in the order the loop runs
// them: the emulation slice, the sound, one console command, the log drain,
// the virtual keyboard's changes, the statistics and the pacing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "corvina/app/app_state.h"

namespace corvina {

// Runs the machine for one slice (the core's run_frame: up to the CRTC's
// VSYNC or MAX_CYCLES_PER_FRAME, nothing while it is stopped), advancing the
// typing with every step and dropping it once it is Done; then the host key
// changes that the slice made due reach the matrix. Returns the T-states
// run.
uint32_t run_emulation_slice(AppState& state);

// Takes the frame's sound samples off the machine (every frame, so its queue
// never fills even without an audio device).
std::vector<float> take_frame_samples(AppState& state);

// Executes at most one queued console command; its output goes into the
// console history. A malformed hexadecimal argument shows nothing.
void run_one_console_command(AppState& state);

// Moves the new log lines into the console history.
void drain_log_into_history(AppState& state);

// The virtual keyboard's changes for this frame: what it reported, or the
// empty set when it did not report (so closing it releases its keys).
void apply_virtual_keyboard(AppState& state);

// Adds the slice to the speed statistics and, once a second, stores the
// speed and the late frames in the machine. Returns whether a second ended.
bool update_statistics(AppState& state, uint32_t tstates, Instant now);

// The deadline rule: sleeps until the deadline when it lies ahead (through
// `sleep_until`), else restarts it from `now` and counts a late frame.
void pace_after_frame(AppState& state, uint32_t tstates, Instant now,
                      const std::function<void(Instant)>& sleep_until);

}  // namespace corvina
