// Where the main loop meets the host input and the audio output: the loop
// decides which events reach these handlers (function keys, panels, windows)
// and calls them; what each does with the event is the input and audio code's.
#pragma once

#include <SDL.h>

#include <vector>

#include "corvina/app/app_state.h"

namespace corvina {

struct AppWindows;

// A key press (already routed: from the main window, no panel holding the
// keyboard, not a function key) or a key release (from any window), into
// the queue that holds each change until the CPC's keyboard scan has seen
// the one before it (corvina/input/key_hold.h).
void handle_machine_key(AppState& state, const SDL_KeyboardEvent& key);

// Mouse motion, buttons and wheel: the CPC mouse interface and its capture.
void handle_mouse_event(AppState& state, AppWindows& windows, const SDL_Event& event);

// Joystick and game-controller events, including devices added and removed.
void handle_game_input_event(AppState& state, AppWindows& windows, const SDL_Event& event);

// A file dropped on the main window (SDL_DROPFILE).
void handle_dropped_file(AppState& state, const SDL_DropEvent& drop);

// The frame's samples to the audio device, if one is open.
void push_frame_audio(AppState& state, AppWindows& windows, const std::vector<float>& samples);

// Once a second, after the speed figures: the audio statistics line.
void audio_statistics_second(AppState& state, AppWindows& windows);

}  // namespace corvina
