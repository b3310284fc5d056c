#include "corvina/ui/main_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "corvina/ui/overlay.h"
#include "corvina/ui/panel_placement.h"
#include "corvina/ui/ui_colours.h"
#include "corvina/ui/ui_scale.h"
#include "corvina/ui/window_views.h"

namespace corvina {
namespace {

// One identity per panel for the whole run (see panel_placement.h).
constexpr const char* CONFIG_WINDOW_TITLE = "Configuration###config_panel_window";
constexpr const char* KEYBOARD_WINDOW_TITLE = "Virtual keyboard###keyboard_panel_window";

ImVec2 display_of(const MainUiContext& context) {
  return ImVec2(context.drawable_size[0], context.drawable_size[1]);
}

void draw_quick_command_section(MainUiContext& context) {
  const ImVec2 display = display_of(context);
  const float scale = ui_scale(display.x);
  if (begin_quick_command_bar_panel(display, scale, context.console_history.empty())) {
    draw_quick_command_bar(scale, context.console_history, context.quick_command_input,
                           context.command_sender);
  }
  end_panel();
}

// The configuration window takes its contents' height in every frame, from
// the last frame's contents as the toolkit measures them: what a tab adds
// (the installer's answer, the drive B line) comes into view without
// scrolling, and a switch to a shorter tab shrinks it. Only the height is
// fitted; the width stays the user's (default scale x 420). Its bottom stays
// inside the main window, and only then does it scroll.
void fit_config_window_height(const char* title, ImVec2 display, float scale, bool placed_afresh) {
  const ImGuiWindow* window = placed_afresh ? nullptr : ImGui::FindWindowByName(title);
  const float width = window != nullptr ? window->SizeFull.x : 420.0f * scale;
  const float top = window != nullptr ? window->Pos.y : CONFIG_WINDOW_MARGIN;
  const float room = std::max(display.y - top - CONFIG_WINDOW_MARGIN, 0.0f);
  // A height of 0 asks the toolkit to fit that axis.
  ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, room));
}

void draw_config_section(MainUiContext& context) {
  // Drained before the window is drawn, whichever tab is shown: the power
  // cycle a finished installation queues goes out in the first frame the
  // window is open, and the ROMs tab shows the newest status.
  drain_installer_channel(context.config_panel.roms, context.command_sender);
  const ImVec2 display = display_of(context);
  const float scale = ui_scale(display.x);
  // A new counter value places the window afresh at its default position
  // and width (and expanded, as a new window would be).
  const ImGuiCond placement = panel_placement(CONFIG_WINDOW_TITLE, context.config_layout_counter);
  ImGui::SetNextWindowPos(ImVec2(CONFIG_WINDOW_MARGIN, CONFIG_WINDOW_MARGIN), placement);
  ImGui::SetNextWindowCollapsed(false, placement);
  fit_config_window_height(CONFIG_WINDOW_TITLE, display, scale, placement == ImGuiCond_Always);

  std::optional<ZoomLevel> pending_zoom;
  float keyboard_size = context.keyboard_size;
  CrtSettings crt_settings = context.ui_crt_settings;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kOverlayPanelFill);
  const bool config_open = ImGui::Begin(CONFIG_WINDOW_TITLE, &context.config_panel_open);
  remember_panel_placement(context.config_layout_counter);
  ImGui::PopStyleColor();
  if (config_open) {
    const ConfigPanelFrame frame{scale,
                                 context.machine,
                                 context.command_sender,
                                 pending_zoom,
                                 context.zoom,
                                 keyboard_size,
                                 context.disk_indicator_enabled,
                                 crt_settings,
                                 context.file_dialog};
    draw_config_panel(context.config_panel, frame);
  }
  ImGui::End();
  // Handed back in every frame the window is open, changed or not.
  context.pending_zoom = pending_zoom;
  context.pending_crt_settings = crt_settings;
  context.pending_keyboard_size = keyboard_size;
}

void draw_keyboard_section(MainUiContext& context) {
  if (context.keyboard_texture_upload) {
    ensure_keyboard_texture(context.keyboard_panel, context.keyboard_texture_upload);
  }
  const ImVec2 display = display_of(context);
  const ImGuiCond placement = panel_placement(KEYBOARD_WINDOW_TITLE, context.keyboard_layout_counter);
  ImGui::SetNextWindowPos(ImVec2(display.x - 8.0f, display.y - 8.0f), placement, ImVec2(1.0f, 1.0f));
  ImGui::SetNextWindowSize(
      ImVec2(keyboard_window_default_width(display.x, display.y, context.keyboard_size), 0.0f),
      placement);
  ImGui::SetNextWindowCollapsed(false, placement);
  VirtualKeySet held;
  const bool keyboard_open = ImGui::Begin(KEYBOARD_WINDOW_TITLE, &context.virtual_keyboard_open);
  remember_panel_placement(context.keyboard_layout_counter);
  if (keyboard_open) {
    held = keyboard_panel_pass(context.keyboard_panel);
  } else {
    // Collapsed: nothing is drawn, only the latched modifiers stay held.
    held = context.keyboard_panel.latched_keys;
  }
  ImGui::End();
  context.reported_virtual_keys = std::move(held);
}

}  // namespace

void draw_main_ui(MainUiContext& context) {
  if (context.quick_command_open) {
    draw_quick_command_section(context);
  }
  if (context.config_panel_open) {
    draw_config_section(context);
  }
  if (context.virtual_keyboard_open) {
    draw_keyboard_section(context);
  }
  const ImVec2 display = display_of(context);
  const float scale = ui_scale(display.x);
  if (expire_osd_message(context.osd, context.now)) {
    draw_osd_box(display, scale, context.osd->text);
  }
  if (context.disk_dot_due) {
    draw_disk_dot(display, scale);
  }
}

UiCallback main_ui_callback(MainUiContext& context) {
  return [&context](ImGuiContext*) { draw_main_ui(context); };
}

}  // namespace corvina
