// The two windows that show nothing but user interface: the status window
// (register dump and hardware report, monospace rows with a red activity
// dot) and the debugger console window (history above the input row). Each
// view is the UiCallback body that render_ui_window runs for its window;
// neither keeps state of its own (ImGui remembers scroll positions).
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/machine/command_channel.h"
#include "corvina/ui/console_input.h"

namespace corvina {

// The frame of every panel of both windows: 10-point margins, opaque dark
// fill, no border, no rounding.
struct PanelFrame {
  ImVec2 inner_margin{10.0f, 10.0f};
  ImU32 fill = 0;
  float rounding = 0.0f;
  float border = 0.0f;
};
PanelFrame window_panel_frame();

// Begins a fixed, undecorated ImGui window over `min`..`min + size` framed
// with `frame`; always pair with end_panel. Returns what ImGui::Begin did.
bool begin_panel(const char* id, ImVec2 min, ImVec2 size, const PanelFrame& frame,
                 ImGuiWindowFlags extra_flags = 0);
void end_panel();

// Height of the console window's bottom panel: its margins and one
// interactive row (at least 20 points).
float console_input_panel_height();

// registers + "\n" + hardware, split into rows (split_status_rows) in one
// panel filling the display, scrolling vertically.
void status_view(std::string_view registers, std::string_view hardware);

// The input row in a bottom panel laid out first, then the history in a
// central panel over the rest; the history follows new lines only while it
// is scrolled to its end.
// A left click in the window that no control takes asks the focus for the
// input line.
void console_view(std::vector<std::string>& history, ConsoleInput& input,
                  const CommandSender& sender);

}  // namespace corvina
