/*
 * Thin adapters from AppState and AppWindows to the input and audio modules: each handler pulls
 * out the parts its module needs (the host key queue, the mouse capture flag, the game-input
 * devices, the audio output) and turns any text a module returns into an on-screen message or a
 * log line.
 */
#include "corvina/app/input_hooks.h"

#include <memory>

#include "base/applog.h"
#include "corvina/app/app_windows.h"
#include "corvina/audio/audio_output.h"
#include "corvina/input/dropped_files.h"
#include "corvina/input/game_input.h"
#include "corvina/input/key_hold.h"
#include "corvina/input/mouse_input.h"

namespace corvina {

void handle_machine_key(AppState& state, const SDL_KeyboardEvent& key) {
  queue_host_key(state.host_keys, state.machine, key);
}

void handle_mouse_event(AppState& state, AppWindows& windows, const SDL_Event& event) {
  // Built afresh for each event, so a panel opened earlier in the same frame already counts.
  const MouseRouting routing{.main_window_id = windows.main_id, .panel_open = any_panel_open(state)};
  handle_mouse_event(state.mouse_captured, state.machine, event, routing);
}

void handle_game_input_event(AppState& state, AppWindows& windows, const SDL_Event& event) {
  // Reads the monotonic clock directly rather than through the loop's seams.
  const Instant now = MonotonicClock::now();
  if (auto text = handle_game_input_event(windows.game_input, state.machine.psg, event, now)) {
    show_osd_message(state.osd, std::move(*text), now);
  }
}

void handle_dropped_file(AppState& state, const SDL_DropEvent& drop) {
  // SDL hands the name over to us.
  const std::unique_ptr<char, decltype(&SDL_free)> file(drop.file, &SDL_free);
  // A drop event without a file name shows nothing.
  if (file == nullptr) return;
  show_osd_message(state.osd, load_dropped_file(state.machine, file.get()), MonotonicClock::now());
}

void push_frame_audio(AppState& state, AppWindows& windows, const std::vector<float>& samples) {
  if (!windows.audio) return;
  // The machine's volume is clamped and copied on every push, so a change takes effect with the
  // next frame.
  windows.audio->volume = clamp_volume(state.machine.volume);
  push_audio_frame(*windows.audio, samples);
}

void audio_statistics_second(AppState& state, AppWindows& windows) {
  // Nothing happens unless a device is open and the debugger's audio setting is on; a nullopt from
  // the statistics logs nothing.
  if (!windows.audio || !state.machine.config.debugger.audio) return;
  if (auto line = take_audio_statistics(*windows.audio)) log_message(std::move(*line));
}

}  // namespace corvina
