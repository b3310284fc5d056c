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

void offer_to_ui_bridges(const AppState& state, AppWindows& windows, const SDL_Event& event);

// The program's own handling of one event.
void handle_event(AppState& state, AppWindows& windows, const SDL_Event& event, Instant now);

void handle_window_event(AppState& state, AppWindows& windows, const SDL_WindowEvent& event);

// What a function key does (F1-F12, the console shortcut).
void run_function_key(AppState& state, AppWindows& windows, FunctionKeyAction action, Instant now);

}  // namespace corvina
