// Writing one table back into config.toml. The saved table moves to the end of
// the file; every other line keeps its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.h"

namespace corvina {

// Table bodies: one "key = value" line per present key, in record order.
std::string serialize_crt_config(const CrtConfig& crt);
std::string serialize_audio_config(const AudioConfig& audio);
std::string serialize_drive_config(bool drive_b);
std::string serialize_mouse_config(bool enabled);
std::string serialize_memory_config(uint32_t extra_ram_banks);
// Fails with BadFormat when default_zoom is not UTF-8 text.
ConfigResult<std::string> serialize_display_config(const DisplayConfig& display);
std::string serialize_keyboard_config(const KeyboardConfig& keyboard);

ConfigResult<void> save_crt_section(const CrtConfig& crt);
ConfigResult<void> save_audio_section(const AudioConfig& audio);
ConfigResult<void> save_drives_section(bool drive_b);
ConfigResult<void> save_mouse_section(bool enabled);
ConfigResult<void> save_memory_section(uint32_t extra_ram_banks);
ConfigResult<void> save_display_section(const DisplayConfig& display);
ConfigResult<void> save_keyboard_section(const KeyboardConfig& keyboard);

// Replaces table `name` in the file with `body`, at the end of the file.
// Missing required tables ([drives] with drive_b, [debugger] with keyboard)
// are added with false, so a file the program wrote always loads again. The
// file is replaced atomically, and not at all when the result would not load
// (BadFormat).
ConfigResult<void> save_config_section(std::string_view name, std::string_view body);

}  // namespace corvina
