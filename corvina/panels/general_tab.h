// The configuration window's General tab: media (drives, blank disk, tape),
// hardware switches, display settings, audio levels and "Save as defaults".
// Machine settings leave as ConsoleCommands; display settings are edited on
// the copies the frame hands in.
#pragma once

#include <cstdint>
#include <functional>

#include "config/config.h"
#include "config/config_save.h"
#include "corvina/panels/clamped_slider.h"
#include "corvina/panels/config_panel.h"

namespace corvina {

void draw_general_tab(ConfigPanelState& state, const ConfigPanelFrame& frame);

// The virtual keyboard size slider's range, as fractions of the window
// height (the slider shows them as 10 to 100 %), and the size used when the
// configuration has none or one that is not a number.
inline constexpr SettingRange KEYBOARD_SIZE_RANGE{0.1f, 1.0f};
inline constexpr float KEYBOARD_SIZE_DEFAULT = 0.33f;

// The six tables "Save as defaults" writes, from the values in force (the
// keyboard size clamped to its slider's range).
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

// How each of the six tables is written; the real table saves by default.
// Tests replace one to make it fail.
struct GeneralTableSaves {
  std::function<ConfigResult<void>(bool)> drives = save_drives_section;
  std::function<ConfigResult<void>(bool)> mouse = save_mouse_section;
  std::function<ConfigResult<void>(uint32_t)> memory = save_memory_section;
  std::function<ConfigResult<void>(const AudioConfig&)> audio = save_audio_section;
  std::function<ConfigResult<void>(const DisplayConfig&)> display = save_display_section;
  std::function<ConfigResult<void>(const KeyboardConfig&)> keyboard = save_keyboard_section;
};

// The six saves, always all of them and in this order: drives, mouse,
// memory, audio, display, keyboard. Logs "General settings saved to
// config.toml", or "Could not save general settings: {}" with the first
// failure's text.
void save_general_defaults(const GeneralDefaults& defaults,
                           const GeneralTableSaves& saves = GeneralTableSaves{});

// round(value x 100), halves away from zero: what the level sliders show.
int percent_shown(float value);

}  // namespace corvina
