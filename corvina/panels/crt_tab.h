// The configuration window's CRT Shader tab: sliders over the frame
// renderer's CRT settings (a copy, handed back every frame the window is
// open, so every edit is live), the "Enable at startup" box, "Reset to
// defaults" and "Save". It sends nothing to the machine.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "config/config.h"
#include "corvina/panels/clamped_slider.h"
#include "corvina/panels/config_panel.h"
#include "gpu/crt_params.h"

namespace corvina {

// The scanline slider's range, in real scanlines per CPC pixel row.
inline constexpr SettingRange SCANLINE_RATIO_RANGE{0.5f, 4.0f};

// One CRT setting: its key in the crt table (the same name in CrtConfig and
// CrtSettings) and the range its slider offers. The tab, the save and the
// start-up path all take the ranges from here.
struct CrtSetting {
  const char* key;
  std::optional<float> CrtConfig::*configured;
  float CrtSettings::*field;
  SettingRange range;
};

// The nine settings in the crt table's key order. pixels_per_scanline has no
// slider of its own: its range is what the scanline slider writes, 2 / ratio.
inline constexpr std::array<CrtSetting, 9> CRT_SETTINGS{{
    {"mask_cell_px", &CrtConfig::mask_cell_px, &CrtSettings::mask_cell_px, {0.5f, 4.0f}},
    {"mask_min", &CrtConfig::mask_min, &CrtSettings::mask_min, {0.0f, 1.0f}},
    {"mask_strength", &CrtConfig::mask_strength, &CrtSettings::mask_strength, {0.0f, 1.0f}},
    {"scanline_beam", &CrtConfig::scanline_beam, &CrtSettings::scanline_beam, {1.0f, 24.0f}},
    {"scanline_strength", &CrtConfig::scanline_strength, &CrtSettings::scanline_strength, {0.0f, 1.0f}},
    {"beam_bloom", &CrtConfig::beam_bloom, &CrtSettings::beam_bloom, {0.05f, 1.0f}},
    {"bright_boost", &CrtConfig::bright_boost, &CrtSettings::bright_boost, {1.0f, 2.5f}},
    {"horizontal_blur", &CrtConfig::horizontal_blur, &CrtSettings::horizontal_blur, {0.0f, 1.0f}},
    {"pixels_per_scanline", &CrtConfig::pixels_per_scanline, &CrtSettings::pixels_per_scanline,
     {2.0f / SCANLINE_RATIO_RANGE.max, 2.0f / SCANLINE_RATIO_RANGE.min}},
}};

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
