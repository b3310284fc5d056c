// The configuration window's General tab: media (drives, blank disk, tape),
// hardware switches, display settings, audio levels and "Save as defaults".
// Machine settings leave as ConsoleCommands; display settings are edited on
// the copies the frame hands in.
#pragma once

#include "config/config.h"
#include "corvina/panels/config_panel.h"

namespace corvina {

void draw_general_tab(ConfigPanelState& state, const ConfigPanelFrame& frame);

// The six tables "Save as defaults" writes, from the values in force.
struct GeneralDefaults {
  bool drive_b = false;
  bool mouse = false;
  uint32_t extra_ram_banks = 0;
  AudioConfig audio;
  DisplayConfig display;
  KeyboardConfig keyboard;
};
GeneralDefaults general_defaults(const Machine& machine, ZoomLevel zoom, bool disk_indicator_enabled,
                                 float keyboard_size);

// The six saves, always all of them and in this order: drives, mouse,
// memory, audio, display, keyboard. Logs "General settings saved to
// config.toml", or "Could not save general settings: {}" with the first
// failure's text.
void save_general_defaults(const GeneralDefaults& defaults);

// round(value x 100), halves away from zero: what the level sliders show.
int percent_shown(float value);

}  // namespace corvina
