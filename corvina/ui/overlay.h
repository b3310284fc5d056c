// What the main window's overlay draws besides windows: the quick command
// bar's panel (docked at the bottom edge), the on-screen message box (top
// centre) and the disk-activity dot (top-right corner). Sizes follow the UI
// scale; the geometry is kept in pure functions so it is tested without
// drawing.
#pragma once

#include <imgui.h>

#include <string_view>

namespace corvina {

struct OverlayRect {
  ImVec2 min{0.0f, 0.0f};
  ImVec2 max{0.0f, 0.0f};
};

// The quick command bar: full width at the bottom, 56 x scale high when the
// console history has a line to show, 34 x scale when it is empty; inner
// margin round(6 x scale) on every side.
struct QuickBarGeometry {
  OverlayRect rect;
  float margin = 0.0f;
};
QuickBarGeometry quick_command_bar_geometry(ImVec2 display, float scale, bool history_empty);

// The disk-activity dot: 16 x 10 (times scale), its top-right corner 12 x
// scale left of the right edge and 12 x scale below the top; corner radius
// round(2 x scale).
OverlayRect disk_dot_rect(ImVec2 display, float scale);
float disk_dot_rounding(float scale);

// The on-screen message box around a text of `text_size` (already scaled):
// margins round(14 x scale) left and right, round(8 x scale) top and bottom,
// its top centre 24 x scale below the middle of the top edge.
OverlayRect osd_box_rect(ImVec2 display, float scale, ImVec2 text_size);

// Drawing, inside an ImGui frame of the main window (display = the drawable
// size in pixels).
// The quick command bar's panel: a fixed window in the bar's rectangle,
// translucent dark fill, square corners, no border, a separator line along
// its top edge. Always pair with end_panel (window_views.h).
bool begin_quick_command_bar_panel(ImVec2 display, float scale, bool history_empty);
// Drawn over everything, taking no pointer input.
void draw_osd_box(ImVec2 display, float scale, std::string_view text);
void draw_disk_dot(ImVec2 display, float scale);

}  // namespace corvina
