/*
 * Sorts each SDL event by its type and window. Window events resize renderers, track the pointer
 * and end the program or hide a window; key presses become function-key actions or machine keys;
 * mouse, file drops and game input go to their own handlers. Separately, offer_to_ui_bridges
 * queues events per user-interface context, and feed_ui_bridges later hands each queue to its
 * renderer, telling it whether that context's input line is closed, ready or taking focus. Toggles
 * and resizes bump layout counters in AppState so that an open panel is placed afresh.
 */
#include "corvina/app/event_routing.h"

#include "base/applog.h"
#include "corvina/app/debug_keys.h"
#include "corvina/app/input_hooks.h"
#include "corvina/app/window_fit.h"
#include "corvina/app/zoom.h"
#include "corvina/ui/ui_event_routing.h"
#include "corvina/input/mouse_input.h"

namespace corvina {
namespace {

// Qualified so the call reaches the three-argument form in corvina rather than this wrapper,
// passing the capture flag, the machine and SDL's relative-mouse state.
void release_mouse_capture(AppState& state) {
  ::corvina::release_mouse_capture(state.mouse_captured, state.machine, sdl_relative_mouse_mode());
}

// Function keys act from any window and whatever panel is open. Only other keys face
// key_press_reaches_machine, which passes them only from the main window.
void handle_key_down(AppState& state, AppWindows& windows, const SDL_KeyboardEvent& key, Instant now) {
  const WindowRole role = window_role(windows, key.windowID);
  const FunctionKeyAction action = function_key_action(key.keysym.sym, key.keysym.mod, key.repeat != 0, role);
  if (action == FunctionKeyAction::NotAFunctionKey) {
    if (key_press_reaches_machine(state, role == WindowRole::Main)) handle_machine_key(state, key);
    return;
  }
  run_function_key(state, windows, action, now);
}

// Relies on SDL's event numbering keeping the joystick events contiguous, and likewise the
// controller events.
bool is_game_input_event(Uint32 type) {
  return (type >= SDL_JOYAXISMOTION && type <= SDL_JOYBATTERYUPDATED) ||
         (type >= SDL_CONTROLLERAXISMOTION && type <= SDL_CONTROLLERSENSORUPDATE);
}

}  // namespace

// apply_zoom may settle on a level other than the one asked for, so the applied level is what gets
// stored; its message goes both to the log and to the on-screen display.
void change_zoom(AppState& state, SDL_Window* main_window, ZoomLevel level, Instant now) {
  AppliedZoom applied = apply_zoom(main_window, level);
  state.zoom = applied.level;
  if (applied.message) {
    log_message(*applied.message);
    show_osd_message(state.osd, std::move(*applied.message), now);
  }
}

void set_window_shown(SDL_Window* window, bool& shown, bool show) {
  if (show) {
    SDL_ShowWindow(window);
    // Made at a fixed size (the status window is 1250 rows tall): shrunk and
    // moved when the screen is smaller, with its title bar on screen.
    keep_window_on_screen(window);
  } else {
    SDL_HideWindow(window);
  }
  // The flag is written after the SDL call and always matches the requested state.
  shown = show;
}

WindowRole window_role(const AppWindows& windows, uint32_t window_id) {
  // ID 0 is checked first because an event without a window carries 0, and it must not match an
  // AppWindows ID that still holds its default 0.
  if (window_id == 0) return WindowRole::Other;
  if (window_id == windows.main_id) return WindowRole::Main;
  if (window_id == windows.status_id) return WindowRole::Status;
  if (window_id == windows.console_id) return WindowRole::Console;
  return WindowRole::Other;
}

SDL_Event event_for_ui_bridges(const SDL_Event& event) { return ui_event_for_imgui(event); }

void offer_to_ui_bridges(const AppState& state, AppWindows& windows, const SDL_Event& event) {
  // Each context gets the events of its own window (the main window's only
  // while a panel is open) and every key and button release, so nothing
  // stays down in a context that lost the release to another window.
  const UiWindowIds ids{windows.main_id, windows.status_id, windows.console_id};
  // Whether the main window's context receives its own window's events depends on a panel being
  // open.
  const UiEventTargets targets = ui_event_targets(event, ids, any_panel_open(state));
  if (targets.status) windows.status_ui_events.push(ui_event_for_window(event, ids.status));
  if (targets.console) windows.console_ui_events.push(ui_event_for_window(event, ids.console));
  if (targets.main) windows.main_ui_events.push(ui_event_for_window(event, ids.main));
}

UiInputLine quick_command_line(const AppState& state) {
  // The main window's context takes typing while any panel is open; only
  // the bar's line asks for the focus.
  if (!any_panel_open(state)) return UiInputLine::Closed;
  // With only the configuration panel open the result is Ready; with the bar open and its focus
  // request set it is TakingFocus.
  if (state.quick_command_open && state.quick_command_focus_request) return UiInputLine::TakingFocus;
  return UiInputLine::Ready;
}

UiInputLine console_line(const AppState& state) {
  if (!state.console_window_shown) return UiInputLine::Closed;
  return state.console_focus_request ? UiInputLine::TakingFocus : UiInputLine::Ready;
}

void feed_ui_bridges(const AppState& state, AppWindows& windows) {
  // The status window has no text input line, so its queue is always taken as Ready.
  for (const SDL_Event& event : windows.status_ui_events.take(UiInputLine::Ready)) {
    process_ui_event(windows.status_renderer, event);
  }
  for (const SDL_Event& event : windows.console_ui_events.take(console_line(state))) {
    process_ui_event(windows.console_renderer, event);
  }
  for (const SDL_Event& event : windows.main_ui_events.take(quick_command_line(state))) {
    process_ui_event(windows.frame_renderer, event);
  }
}

void handle_window_event(AppState& state, AppWindows& windows, const SDL_WindowEvent& event) {
  const WindowRole role = window_role(windows, event.windowID);
  switch (event.event) {
    // Both resize events trigger the work, so a single resize can rebuild a renderer twice.
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (role == WindowRole::Main) {
        resize_frame_renderer(windows.frame_renderer);
        // The panels are placed afresh for the new size.
        if (state.virtual_keyboard_open) ++state.keyboard_layout_counter;
        if (state.config_panel_open) ++state.config_layout_counter;
      } else if (role == WindowRole::Status) {
        resize_ui_window_renderer(windows.status_renderer);
      } else if (role == WindowRole::Console) {
        resize_ui_window_renderer(windows.console_renderer);
      }
      break;
    case SDL_WINDOWEVENT_ENTER:
      if (role == WindowRole::Main) state.pointer_in_main_window = true;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (role == WindowRole::Main) state.pointer_in_main_window = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Losing focus while captured hands the mouse back, so the pointer is not held by a window
      // the user has left.
      if (role == WindowRole::Main && state.mouse_captured) release_mouse_capture(state);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // Only the main window ends the program; the other two just hide.
      if (role == WindowRole::Main) state.keep_running = false;
      if (role == WindowRole::Status) set_window_shown(windows.status_window.get(), state.status_window_shown, false);
      if (role == WindowRole::Console) {
        set_window_shown(windows.console_window.get(), state.console_window_shown, false);
      }
      break;
    default: break;
  }
}

void run_function_key(AppState& state, AppWindows& windows, FunctionKeyAction action, Instant now) {
  SDL_Window* main_window = windows.main_window.get();
  const auto set_zoom = [&](ZoomLevel level) { change_zoom(state, main_window, level, now); };
  switch (action) {
    case FunctionKeyAction::NotAFunctionKey:
    case FunctionKeyAction::Nothing: break;
    case FunctionKeyAction::ZoomX1: set_zoom(ZoomLevel::X1); break;
    case FunctionKeyAction::ZoomX2: set_zoom(ZoomLevel::X2); break;
    case FunctionKeyAction::ZoomX3: set_zoom(ZoomLevel::X3); break;
    case FunctionKeyAction::ToggleFullscreen:
      // f4_zoom is told whether the window is fullscreen now and picks the level to switch to.
      set_zoom(f4_zoom((SDL_GetWindowFlags(main_window) & SDL_WINDOW_FULLSCREEN) != 0));
      break;
    case FunctionKeyAction::ToggleCrt: {
      FrameRenderer& renderer = windows.frame_renderer;
      // The CRT state lives on the renderer rather than in AppState; the new state is reported to
      // both the log and the on-screen display.
      renderer.crt_enabled = !renderer.crt_enabled;
      const std::string message = renderer.crt_enabled ? "CRT shader enabled" : "CRT shader disabled";
      log_message(message);
      show_osd_message(state.osd, message, now);
      break;
    }
    case FunctionKeyAction::ToggleConfigPanel:
      state.config_panel_open = !state.config_panel_open;
      // The counter moves only on opening, so the panel is placed afresh each time it appears.
      if (state.config_panel_open) ++state.config_layout_counter;
      break;
    case FunctionKeyAction::ToggleVirtualKeyboard:
      state.virtual_keyboard_open = !state.virtual_keyboard_open;
      if (state.virtual_keyboard_open) ++state.keyboard_layout_counter;
      break;
    case FunctionKeyAction::SingleStep: single_step_key(state.machine); break;
    case FunctionKeyAction::NextVideoLine: next_video_line_key(state.machine); break;
    case FunctionKeyAction::ToggleQuickCommand:
      state.quick_command_open = !state.quick_command_open;
      // Opening sets the focus request so the bar's line takes the keyboard when it is next drawn.
      if (state.quick_command_open) state.quick_command_focus_request = true;
      break;
    case FunctionKeyAction::ToggleConsole:
      set_window_shown(windows.console_window.get(), state.console_window_shown, !state.console_window_shown);
      // As with the bar, showing the console sets its focus request so its line takes the keyboard
      // when next drawn.
      if (state.console_window_shown) state.console_focus_request = true;
      break;
    case FunctionKeyAction::ToggleStatus:
      set_window_shown(windows.status_window.get(), state.status_window_shown, !state.status_window_shown);
      break;
  }
}

void handle_event(AppState& state, AppWindows& windows, const SDL_Event& event, Instant now) {
  switch (event.type) {
    case SDL_QUIT: state.keep_running = false; return;
    case SDL_WINDOWEVENT: handle_window_event(state, windows, event.window); return;
    case SDL_KEYDOWN: handle_key_down(state, windows, event.key, now); return;
    // Releases always reach the CPC, so a key held while a panel opens does
    // not stay stuck.
    case SDL_KEYUP: handle_machine_key(state, event.key); return;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: handle_mouse_event(state, windows, event); return;
    case SDL_DROPFILE:
      // SDL hands ownership of the file name to whoever receives the drop; a drop on any window
      // other than the main one is discarded, and its string is freed here.
      if (window_role(windows, event.drop.windowID) == WindowRole::Main) {
        handle_dropped_file(state, event.drop);
      } else {
        SDL_free(event.drop.file);
      }
      return;
    // Dropped text is not used, but its string is still SDL-allocated and must be freed.
    case SDL_DROPTEXT: SDL_free(event.drop.file); return;
    default:
      // Any event that is neither handled above nor game input is dropped.
      if (is_game_input_event(event.type)) handle_game_input_event(state, windows, event);
      return;
  }
}

}  // namespace corvina
