/*
 * Each step delegates to core or app routines and shares only AppState: the machine, the typing,
 * the console history, the virtual-key sets, the statistics and the frame deadline. The T-state
 * count returned by run_emulation_slice is the one figure carried between steps, which the caller
 * passes on to update_statistics and pace_after_frame.
 */
#include "corvina/app/frame_work.h"

#include "base/applog.h"
#include "core/chips/psg.h"
#include "core/debugger/console.h"
#include "core/machine/step.h"

namespace corvina {

uint32_t run_emulation_slice(AppState& state) {
  // The typing goes in as a raw pointer to the optional's value, or nullptr when none is active.
  const uint32_t tstates = run_frame(state.machine, state.autotype ? &*state.autotype : nullptr);
  // Checked after the slice, so typing that reached Done during it is dropped at once and the next
  // slice runs with nullptr.
  if (state.autotype && state.autotype->state == AutotypeState::Done) state.autotype.reset();
  // Host key changes advance by exactly the T-states this slice ran.
  advance_host_keys(state.host_keys, state.machine, tstates);
  return tstates;
}

std::vector<float> take_frame_samples(AppState& state) { return take_psg_samples(state.machine.psg); }

void run_one_console_command(AppState& state) {
  const std::optional<ConsoleOutput> output = run_console_command(state.machine);
  // No queued command (nullopt) or a failed output adds nothing to the history.
  if (output && output->ok()) append_console_text(state.console_history, output->value());
}

void drain_log_into_history(AppState& state) {
  for (const std::string& line : take_log_messages()) append_console_text(state.console_history, line);
}

void apply_virtual_keyboard(AppState& state) {
  const VirtualKeySet nothing_held;
  // When the keyboard is closed, or open but its pass reported nothing this frame, the held keys
  // are compared with an empty set, so every held key is released.
  const VirtualKeySet& reported =
      state.virtual_keyboard_open && state.reported_virtual_keys ? *state.reported_virtual_keys : nothing_held;
  apply_virtual_key_changes(state.machine.psg, state.held_virtual_keys, reported);
}

bool update_statistics(AppState& state, uint32_t tstates, Instant now) {
  const std::optional<SpeedReport> report = update_speed_stats(state.stats, tstates, now);
  // Until a second ends the machine keeps the previous second's figures.
  if (!report) return false;
  state.machine.speed_percent = report->speed_percent;
  state.machine.late_frames = report->late_frames;
  return true;
}

void pace_after_frame(AppState& state, uint32_t tstates, Instant now,
                      const std::function<void(Instant)>& sleep_until) {
  const PacingDecision decision = pace_frame(state.frame_deadline, now, tstates);
  if (decision.sleep_until) sleep_until(*decision.sleep_until);
  // Counted into the statistics window, which update_speed_stats reports and zeroes when the
  // second ends.
  if (decision.late) ++state.stats.late_frames;
  state.frame_deadline = decision.next_deadline;
}

}  // namespace corvina
