// The configuration window's CRT Shader tab: sliders over the frame
// renderer's CRT settings (a copy, handed back every frame the window is
// open, so every edit is live), the "Enable at startup" box, "Reset to
// defaults" and "Save". It sends nothing to the machine.
#pragma once

#include <string>

#include "config/config.h"
#include "corvina/panels/config_panel.h"
#include "gpu/crt_params.h"

namespace corvina {

// The tab's body.
void draw_crt_shader_tab(ConfigPanelState& state, CrtSettings& settings);

// "Real scanlines per CPC pixel row": shows 2 / pixels_per_scanline and
// writes pixels_per_scanline back only in a frame in which the user moved
// it, so an untouched slider never drifts through the float round trip.
// Then the "PAL" button (target icon) that sets it to 2.
void draw_scanline_ratio_slider(CrtSettings& settings);

// "Reset to defaults" (the nine built-in values; the box and the file are
// left alone) and "Save" (all ten keys of the crt table).
void draw_crt_buttons(const ConfigPanelState& state, CrtSettings& settings);

// The PAL button's tooltip: "Theoretical value for a PAL screen: 1".
std::string pal_tooltip_text();

// Each setting clamped to its slider's range (pixels_per_scanline to 0.5 to
// 4, the range the scanline slider writes); a non-finite one gives its
// built-in value.
CrtSettings crt_settings_in_range(const CrtSettings& settings);

// The crt table with every key present, from the settings in range.
CrtConfig crt_config_from_settings(const CrtSettings& settings, bool enabled_at_startup);

// Saves the crt table and logs "CRT settings saved to config.toml" or
// "Could not save CRT settings: {}".
void save_crt_settings(const CrtSettings& settings, bool enabled_at_startup);

}  // namespace corvina
