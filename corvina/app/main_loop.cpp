#include "corvina/app/main_loop.h"

#include <SDL_vulkan.h>

#include <thread>

#include "base/text_format.h"
#include "core/chips/fdc.h"
#include "core/machine/video.h"
#include "corvina/app/crt_config.h"
#include "corvina/app/event_routing.h"
#include "corvina/app/frame_work.h"
#include "corvina/app/input_hooks.h"
#include "corvina/app/ui_hooks.h"
#include "corvina/app/zoom.h"
#include "corvina/input/mouse_input.h"

namespace corvina {
namespace {

// Set-up steps 7-14, once the windows and renderers exist.
void set_up_state(AppState& state, AppWindows& windows, const MainLoopSeams& seams) {
  const Config& config = state.machine.config;
  set_crt_settings(windows.frame_renderer, crt_settings_from_config(config.crt));
  if (crt_enabled_at_startup(config.crt)) windows.frame_renderer.crt_enabled = true;
  change_zoom(state, windows.main_window.get(), parse_default_zoom(config.display.default_zoom), seams.now());
  // The start-up log is in the console from the first frame.
  drain_log_into_history(state);
  state.frame_deadline = seams.now();
  if (windows.game_input_opened) {
    show_osd_message(state.osd, format("Controller connected: {}", *windows.game_input_opened), state.frame_deadline);
  }
  state.stats.window_start = state.frame_deadline;
}

void take_events(AppState& state, AppWindows& windows, const MainLoopSeams& seams) {
  SDL_Event event;
  while (seams.poll_event(event)) {
    offer_to_ui_bridges(state, windows, event);
    handle_event(state, windows, event, seams.now());
  }
  // After the program's own handling: a line that F10 or F11 has just asked
  // to take the focus holds back what was typed after the key.
  feed_ui_bridges(state, windows);
}

// The CPC mouse loses the host pointer while a panel wants it or the mouse
// interface is off; the host cursor shows whenever the pointer is outside
// the main window or a panel is open.
void upkeep_mouse_and_cursor(AppState& state) {
  const bool panel_open = any_panel_open(state);
  mouse_capture_upkeep(state.mouse_captured, state.machine, panel_open, sdl_relative_mouse_mode());
  SDL_ShowCursor(panel_open || !state.pointer_in_main_window ? SDL_ENABLE : SDL_DISABLE);
}

// The shape the user-interface pass of the window under the pointer asked
// for; whether the cursor shows is upkeep_mouse_and_cursor's rule.
void set_host_cursor_shape(const AppState& state, AppWindows& windows) {
  SDL_Window* focus = SDL_GetMouseFocus();
  PointerWindow pointer = PointerWindow::None;
  if (focus != nullptr && focus == windows.main_window.get()) {
    pointer = PointerWindow::Main;
  } else if (focus != nullptr && focus == windows.status_window.get()) {
    pointer = PointerWindow::Status;
  } else if (focus != nullptr && focus == windows.console_window.get()) {
    pointer = PointerWindow::Console;
  }
  windows.host_cursors.show(host_cursor_shape(pointer, state.ui_cursor_wishes));
}

void prepare_main_ui_pass(AppState& state, AppWindows& windows) {
  state.pending_zoom.reset();
  state.pending_crt_settings.reset();
  state.pending_keyboard_size.reset();
  state.reported_virtual_keys.reset();
  state.ui_crt_settings = windows.frame_renderer.crt_settings;
  int width = 0;
  int height = 0;
  SDL_Vulkan_GetDrawableSize(windows.main_window.get(), &width, &height);
  state.drawable_size = {static_cast<float>(width), static_cast<float>(height)};
  const uint8_t phase = state.machine.fdc.with([](const Fdc& fdc) { return static_cast<uint8_t>(fdc.phase); });
  state.disk_dot_due = disk_dot_due(state.disk_indicator_enabled, phase);
}

void apply_ui_wishes(AppState& state, AppWindows& windows, Instant now) {
  if (state.pending_zoom) change_zoom(state, windows.main_window.get(), *state.pending_zoom, now);
  if (state.pending_crt_settings) set_crt_settings(windows.frame_renderer, *state.pending_crt_settings);
  if (state.pending_keyboard_size) state.keyboard_size = *state.pending_keyboard_size;
}

}  // namespace

MainLoopSeams real_main_loop_seams() {
  return MainLoopSeams{
      [] { return MonotonicClock::now(); },
      [](Instant deadline) { std::this_thread::sleep_until(deadline); },
      [](SDL_Event& event) { return SDL_PollEvent(&event) != 0; },
      {},
  };
}

void run_loop_frame(AppState& state, AppWindows& windows, const MainLoopSeams& seams) {
  take_events(state, windows, seams);

  const uint32_t tstates = run_emulation_slice(state);
  push_frame_audio(state, windows, take_frame_samples(state));
  run_one_console_command(state);
  drain_log_into_history(state);
  render_screen(state.machine, state.frame_buffer);
  upkeep_mouse_and_cursor(state);

  prepare_main_ui_pass(state, windows);
  state.ui_cursor_wishes = UiCursorWishes{};
  const Instant ui_now = seams.now();
  // The overlay runs only when it has something to show, which keeps the
  // normal frame cheap.
  const UiCallback overlay = main_ui_pass_due(state, ui_now) ? main_window_ui(state, windows.frame_renderer, ui_now) : UiCallback{};
  render_main_window(windows.frame_renderer, state.frame_buffer.pixels, overlay);
  apply_ui_wishes(state, windows, ui_now);
  apply_virtual_keyboard(state);

  if (state.status_window_shown) render_ui_window(windows.status_renderer, status_window_ui(state));
  if (state.console_window_shown) render_ui_window(windows.console_renderer, console_window_ui(state));
  set_host_cursor_shape(state, windows);

  if (update_statistics(state, tstates, seams.now())) audio_statistics_second(state, windows);
  pace_after_frame(state, tstates, seams.now(), seams.sleep_until);
  if (seams.after_frame) seams.after_frame(state);
}

Result<void> run_main_loop_with(Machine machine, std::optional<Autotype> autotype, bool roms_missing,
                                const MainLoopSeams& seams) {
  Result<std::unique_ptr<AppWindows>> created = create_app_windows(machine.diag_rom_enabled != 0, ui_font_setup());
  if (!created.ok()) return created.error();
  // Declared after the windows, so the state goes first at the end.
  const std::unique_ptr<AppWindows> windows = std::move(created).value();
  AppState state(std::move(machine), std::move(autotype), roms_missing);
  set_up_state(state, *windows, seams);
  while (state.keep_running) run_loop_frame(state, *windows, seams);
  close_audio_output(windows->audio);  // finishes the recording with its closing line
  return {};
}

Result<void> run_main_loop(Machine machine, std::optional<Autotype> autotype, bool roms_missing) {
  return run_main_loop_with(std::move(machine), std::move(autotype), roms_missing, real_main_loop_seams());
}

}  // namespace corvina
