#include "corvina/panels/config_panel.h"

#include <imgui.h>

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

}  // namespace

void draw_config_panel(ConfigPanelState& state, const ConfigPanelFrame& frame) {
  ScopedUiScale scaled(frame.scale);
  draw_config_tab_bar(state);
  ImGui::Separator();
  // The tabs' bodies come with the configuration window's own work.
}

}  // namespace corvina
