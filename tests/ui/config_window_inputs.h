// What the configuration window reads and edits in a frame, with the values
// a freshly started program has, and the window drawn from them the way the
// overlay draws it.
#pragma once

#include <imgui.h>

#include <optional>

#include "core/machine/machine.h"
#include "corvina/panels/config_panel.h"

namespace corvina::test {

struct ConfigWindowInputs {
  Machine machine = build_machine_from_config(Config{});
  CommandChannel channel = new_command_channel();
  ConfigPanelState state;
  std::optional<ZoomLevel> pending_zoom;
  float keyboard_size = 0.33f;
  bool dot = true;
  CrtSettings crt;
  FileDialog* dialog = nullptr;
  ZoomLevel zoom = ZoomLevel::X1;
  float scale = 1.0f;

  // The window at `position`, `size` wide and high (0: fitted to its content).
  void draw(ImVec2 position, ImVec2 size) {
    ImGui::SetNextWindowPos(position);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("Configuration");
    const ConfigPanelFrame frame{scale, machine, channel.sender, pending_zoom, zoom, keyboard_size, dot, crt, dialog};
    draw_config_panel(state, frame);
    ImGui::End();
  }
};

}  // namespace corvina::test
