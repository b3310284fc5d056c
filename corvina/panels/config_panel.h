// The configuration window's state and body: four tabs (General, CRT Shader,
// ROMs, Help). The window never changes the machine itself: machine settings
// go out as ConsoleCommands, front-end settings are edited on copies that the
// main window's user-interface pass hands back to the main loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/machine/command_channel.h"
#include "core/machine/machine.h"
#include "corvina/app/zoom.h"
#include "corvina/panels/roms_tab.h"
#include "gpu/crt_params.h"

namespace corvina {

class FileDialog;

enum class ConfigTab : uint8_t { General = 0, CrtShader = 1, Roms = 2, Help = 3 };

// The tab's caption: "General", "CRT Shader", "ROMs", "Help".
const char* config_tab_caption(ConfigTab tab);

// Kept by the main loop for the whole run, also while the window is closed.
struct ConfigPanelState {
  ConfigTab selected_tab = ConfigTab::General;
  std::string blank_disk_path;      // the "New blank disk:" field
  bool blank_disk_drive_b = false;  // its "drive B" box
  bool crt_enabled_at_startup = false;  // the CRT tab's "Enable at startup" box
  // The ROMs tab: consent box, installer status and the installer's thread.
  // Move-only; its thread is joined when the state goes.
  RomsTabState roms;
};

// At start: the ROMs tab when the ROM images are missing, else General; the
// "Enable at startup" box from the configuration's crt.enabled_at_startup.
// The installer job is left empty (install_roms with the default settings):
// the program sets it from the environment.
ConfigPanelState new_config_panel_state(const Machine& machine, bool roms_missing);

// What the window is given each frame besides its own state.
struct ConfigPanelFrame {
  float scale = 1.0f;                      // ui_scale of the main window
  const Machine& machine;                  // read only
  const CommandSender& command_sender;
  std::optional<ZoomLevel>& pending_zoom;  // a size button's request
  ZoomLevel zoom = ZoomLevel::X1;          // in force, shown
  float& keyboard_size;                    // copy, edited
  bool& disk_indicator_enabled;            // the live setting, edited in place
  CrtSettings& crt_settings;               // copy, edited by the CRT tab
  FileDialog* file_dialog = nullptr;       // the disk and tape "Insert…" buttons
};

// The window's default place is this far from the main window's top-left
// corner; its bottom is kept as far from the main window's bottom edge.
inline constexpr float CONFIG_WINDOW_MARGIN = 8.0f;

// The window's body: the style scaled, the tab row, a separator, the
// selected tab.
void draw_config_panel(ConfigPanelState& state, const ConfigPanelFrame& frame);

}  // namespace corvina
