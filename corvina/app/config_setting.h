// Front-end settings as the configuration file gives them at start, made
// safe to use. The file is read as written (a hand-edited inf, nan or 1e9
// loads as such), and a CRT setting that is not a finite number blanks the
// picture while a negative keyboard size opens the virtual keyboard as a
// stub, so each value is brought into the range its slider offers here,
// with a log line naming the key. The file is left as the user wrote it
// until a save rewrites the table.
#pragma once

#include <optional>
#include <string_view>

#include "config/config.h"
#include "corvina/panels/clamped_slider.h"

namespace corvina {

// An absent value gives `fallback` silently; a present one is clamped into
// `range`, a non-finite one gives `fallback`, and any change is logged as
// "Config: {key}={value} out of range ({min} to {max}), using {used}."
// with `key` as table.key.
float setting_from_config(std::string_view key, const std::optional<float>& value, SettingRange range,
                          float fallback);

// The virtual keyboard's size at start: `keyboard.default_size_percent`
// (a fraction), made safe as above; absent: KEYBOARD_SIZE_DEFAULT.
float keyboard_size_from_config(const KeyboardConfig& keyboard);

}  // namespace corvina
