// Where each host event goes, in one place: first to the user-interface
// bridges (the status and console windows' always, by window id; the main
// window's only while a panel is open), then to the program's own handling:
// quit and window events, function keys, keys into the CPC, mouse, game
// input devices and dropped files, as the panels allow.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "corvina/app/app_state.h"
#include "corvina/app/app_windows.h"
#include "corvina/app/function_keys.h"

namespace corvina {

WindowRole window_role(const AppWindows& windows, uint32_t window_id);

// The event as the user-interface bridges see it: keypad Enter presented as
// Return, so that it submits input lines.
SDL_Event event_for_ui_bridges(const SDL_Event& event);

// Queues the event for the contexts it concerns.
void offer_to_ui_bridges(const AppState& state, AppWindows& windows, const SDL_Event& event);

// What each input line is doing, for its context's queue: the quick command
// bar's line in the main window's context, the console window's line in the
// console's.
UiInputLine quick_command_line(const AppState& state);
UiInputLine console_line(const AppState& state);

// Hands each context this frame's share of its queued events; called once
// a frame, after the program's own handling of the frame's events.
void feed_ui_bridges(const AppState& state, AppWindows& windows);

// The program's own handling of one event.
void handle_event(AppState& state, AppWindows& windows, const SDL_Event& event, Instant now);

void handle_window_event(AppState& state, AppWindows& windows, const SDL_WindowEvent& event);

// Applies a zoom level to the main window (F1-F4, the configuration
// window, the start): `zoom` becomes the level in force; one that had to give
// way because its window does not fit on the screen is logged and shown.
void change_zoom(AppState& state, SDL_Window* main_window, ZoomLevel level, Instant now);

// Shows or hides the status or console window; a window shown is kept
// within its display's usable area.
void set_window_shown(SDL_Window* window, bool& shown, bool show);

// What a function key does (F1-F12, the console shortcut).
void run_function_key(AppState& state, AppWindows& windows, FunctionKeyAction action, Instant now);

}  // namespace corvina
