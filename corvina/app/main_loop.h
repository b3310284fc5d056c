// The real-time heart of the program: sets up SDL, the windows and their
// renderers, then runs one pass per displayed frame until the user quits:
// events, one emulated video frame, its sound, one console command, the log,
// the picture, the three windows, the speed figures, and a sleep so that
// emulated time follows real time at 4 MHz.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>

#include "base/result.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "corvina/app/app_state.h"
#include "corvina/app/app_windows.h"
#include "corvina/app/pacing.h"

namespace corvina {

// The loop's ways into the outside world, replaceable in tests.
struct MainLoopSeams {
  std::function<Instant()> now;
  std::function<void(Instant)> sleep_until;
  std::function<bool(SDL_Event&)> poll_event;  // false when no event is pending
  // Called at the end of every frame, after the pacing (measurements); may
  // be empty.
  std::function<void(const AppState&)> after_frame;
};

// The monotonic clock, a real sleep and SDL's event queue.
MainLoopSeams real_main_loop_seams();

// Runs until the user quits (success) or until set-up fails (the error text,
// everything built so far released in reverse order).
Result<void> run_main_loop(Machine machine, std::optional<Autotype> autotype, bool roms_missing);
Result<void> run_main_loop_with(Machine machine, std::optional<Autotype> autotype, bool roms_missing,
                                const MainLoopSeams& seams);

// One frame of the loop, after set-up.
void run_loop_frame(AppState& state, AppWindows& windows, const MainLoopSeams& seams);

}  // namespace corvina
