/*
 * Works out the overlay's rectangles from the drawable size and UI scale, then draws into them.
 * begin_quick_command_bar_panel opens a fixed panel over the rectangle from
 * quick_command_bar_geometry and lines its top edge; the caller closes it with end_panel.
 * draw_osd_box measures the text in the scaled monospace font and lets osd_box_rect size the box
 * around it. draw_disk_dot fills disk_dot_rect.
 */
#include "corvina/ui/overlay.h"

#include "corvina/ui/ui_colours.h"
#include "corvina/ui/ui_fonts.h"
#include "corvina/ui/ui_scale.h"
#include "corvina/ui/window_views.h"

namespace corvina {

QuickBarGeometry quick_command_bar_geometry(ImVec2 display, float scale, bool history_empty) {
  // The bar grows when there is a history line to show above the input. For example, at scale 1.5
  // with history on a 1280 x 720 display it is 84 high, spanning (0, 636) to (1280, 720).
  const float height = (history_empty ? 34.0f : 56.0f) * scale;
  QuickBarGeometry geometry;
  geometry.rect.min = ImVec2(0.0f, display.y - height);
  geometry.rect.max = display;
  geometry.margin = scaled_margin(6.0f, scale);
  return geometry;
}

OverlayRect disk_dot_rect(ImVec2 display, float scale) {
  const float right = display.x - 12.0f * scale;
  const float top = 12.0f * scale;
  // At scale 1 the dot runs from display.x - 28 to display.x - 12 across and from 12 to 22 down.
  return OverlayRect{ImVec2(right - 16.0f * scale, top), ImVec2(right, top + 10.0f * scale)};
}

float disk_dot_rounding(float scale) { return scaled_radius(2.0f, scale); }

OverlayRect osd_box_rect(ImVec2 display, float scale, ImVec2 text_size) {
  const float width = text_size.x + 2.0f * scaled_margin(14.0f, scale);
  const float height = text_size.y + 2.0f * scaled_margin(8.0f, scale);
  // Centred across the display. For example, text 200 wide at scale 1 on a 1000-wide display gives
  // width 228 and left 386.
  const float left = display.x / 2.0f - width / 2.0f;
  const float top = 24.0f * scale;
  return OverlayRect{ImVec2(left, top), ImVec2(left + width, top + height)};
}

bool begin_quick_command_bar_panel(ImVec2 display, float scale, bool history_empty) {
  const QuickBarGeometry geometry = quick_command_bar_geometry(display, scale, history_empty);
  PanelFrame frame;
  frame.inner_margin = ImVec2(geometry.margin, geometry.margin);
  frame.fill = kOverlayPanelFill;
  const ImVec2 size(geometry.rect.max.x - geometry.rect.min.x,
                    geometry.rect.max.y - geometry.rect.min.y);
  const bool open = begin_panel("##quick_command_bar", geometry.rect.min, size, frame,
                                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // The separator is drawn into the bar's own window, whatever begin_panel returned.
  ImGui::GetWindowDrawList()->AddLine(geometry.rect.min,
                                      ImVec2(geometry.rect.max.x, geometry.rect.min.y),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  return open;
}

void draw_osd_box(ImVec2 display, float scale, std::string_view text) {
  ImFont* font = ui_font(UiFont::Mono);
  // Scaling the font's base size here is what makes text_size already scaled, as osd_box_rect
  // expects.
  const float font_size = font->FontSize * scale;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const ImVec2 text_size = font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, begin, end);
  const OverlayRect box = osd_box_rect(display, scale, text_size);
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  draw->AddRectFilled(box.min, box.max, kOverlayPanelFill, scaled_radius(6.0f, scale));
  // The text is inset by the same margins that osd_box_rect added, so the padding is equal on
  // opposite sides.
  const ImVec2 text_at(box.min.x + scaled_margin(14.0f, scale), box.min.y + scaled_margin(8.0f, scale));
  draw->AddText(font, font_size, text_at, kConsoleText, begin, end);
}

void draw_disk_dot(ImVec2 display, float scale) {
  const OverlayRect dot = disk_dot_rect(display, scale);
  ImGui::GetForegroundDrawList()->AddRectFilled(dot.min, dot.max, kActivityDot,
                                                disk_dot_rounding(scale));
}

}  // namespace corvina
