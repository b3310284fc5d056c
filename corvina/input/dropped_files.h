// Files dropped on the main window: a snapshot is loaded, a disk goes into
// drive A, a tape into the deck, chosen by the name's extension without
// regard to ASCII case. The outcome is logged and shown on screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <SDL2/SDL_events.h>

namespace corvina {

struct Machine;

// Acts on one dropped file and returns the on-screen text: the success line,
// or the failure text alone (the log gets it after "Drag-and-drop load
// failed: ").
std::string load_dropped_file(Machine& machine, std::string_view path);

// SDL_DROPFILE on the main window: load_dropped_file of the path, whose SDL
// copy it frees. Returns the on-screen text; nothing for other events. A
// drop on another window is ignored (its path freed all the same).
std::optional<std::string> handle_drop_event(Machine& machine, const SDL_Event& event, uint32_t main_window_id);

}  // namespace corvina
