// Where the main window's floating panels (the configuration window, the
// virtual keyboard) are put: at their defaults whenever their layout counter
// has moved (the window was opened, or the main window was resized while it
// was open), else where the user left them.
//
// Each panel keeps one ImGui identity for the whole run. ImGui never forgets
// a window it has seen, so an identity made from the counter left one dead
// window behind per resize (hundreds of megabytes over a few thousand
// resize events). Instead the counter the window was last placed for is
// kept in the window's own ImGui storage, and a changed counter sets its
// position and size once with ImGuiCond_Always.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace corvina {

// Call before ImGui::Begin of the window named `title` (with its "###"
// part): ImGuiCond_Always when it is to be placed at its defaults this
// frame (never drawn before, or last placed for another counter value),
// else ImGuiCond_FirstUseEver, which leaves an existing window alone. Pass
// the result to its SetNextWindowPos / SetNextWindowSize calls.
ImGuiCond panel_placement(const char* title, uint64_t layout_counter);

// Call right after ImGui::Begin of that window (whatever Begin returned):
// remembers the counter it was placed for.
void remember_panel_placement(uint64_t layout_counter);

}  // namespace corvina
