#include "corvina/panels/config_panel.h"

#include <imgui.h>

#include <algorithm>

#include "corvina/panels/config_text.h"
#include "corvina/panels/crt_tab.h"
#include "corvina/panels/general_tab.h"
#include "corvina/ui/ui_fonts.h"
#include "corvina/ui/ui_scale.h"

namespace corvina {

const char* config_tab_caption(ConfigTab tab) {
  switch (tab) {
    case ConfigTab::General:
      return "General";
    case ConfigTab::CrtShader:
      return "CRT Shader";
    case ConfigTab::Roms:
      return "ROMs";
    case ConfigTab::Help:
      return "Help";
  }
  return "General";
}

ConfigPanelState new_config_panel_state(const Machine& machine, bool roms_missing) {
  ConfigPanelState state;
  state.selected_tab = roms_missing ? ConfigTab::Roms : ConfigTab::General;
  state.crt_enabled_at_startup = machine.config.crt.enabled_at_startup.value_or(false);
  return state;
}

namespace {

void draw_config_tab_bar(ConfigPanelState& state) {
  for (ConfigTab tab : {ConfigTab::General, ConfigTab::CrtShader, ConfigTab::Roms, ConfigTab::Help}) {
    if (tab != ConfigTab::General) {
      ImGui::SameLine();
    }
    if (ImGui::Selectable(config_tab_caption(tab), state.selected_tab == tab, 0,
                          ImGui::CalcTextSize(config_tab_caption(tab)))) {
      state.selected_tab = tab;
    }
  }
}

void draw_heading(const char* text) {
  ImGui::PushFont(ui_font(UiFont::Heading));
  ImGui::TextUnformatted(text);
  ImGui::PopFont();
}

void draw_mono(std::string_view text) {
  ImGui::PushFont(ui_font(UiFont::Mono));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopFont();
}

void draw_help_tab(float scale) {
  // At most 420 points tall, and no taller than the room down to the main
  // window's bottom margin (the window fits its contents' height up to
  // there): in a low main window the area scrolls, not the window around it
  // as well. A few lines stay in any case.
  const float bottom = ImGui::GetMainViewport()->Pos.y + ImGui::GetMainViewport()->Size.y - CONFIG_WINDOW_MARGIN;
  const float room = bottom - ImGui::GetCursorScreenPos().y - ImGui::GetStyle().WindowPadding.y;
  const float height = std::min(420.0f * scale, std::max(room, ImGui::GetTextLineHeightWithSpacing() * 5.0f));
  // The monospace lines (up to about 90 columns) are wider than the window's
  // default width, and wrapping them would break their columns: the area
  // scrolls sideways too, so no text is cut off out of reach.
  if (ImGui::BeginChild("##help_tab", ImVec2(0.0f, height), false,
                        ImGuiWindowFlags_HorizontalScrollbar)) {
    draw_heading("Function keys");
    draw_mono(function_keys_help());
    ImGui::Separator();
    draw_mono(command_help_text());
  }
  ImGui::EndChild();
}

}  // namespace

void draw_config_panel(ConfigPanelState& state, const ConfigPanelFrame& frame) {
  ScopedUiScale scaled(frame.scale);
  draw_config_tab_bar(state);
  ImGui::Separator();
  switch (state.selected_tab) {
    case ConfigTab::General:
      draw_general_tab(state, frame);
      break;
    case ConfigTab::CrtShader:
      draw_crt_shader_tab(state, frame.crt_settings);
      break;
    case ConfigTab::Roms:
      draw_roms_tab(state.roms, frame.machine.config.rom);
      break;
    case ConfigTab::Help:
      draw_help_tab(frame.scale);
      break;
  }
}

}  // namespace corvina
