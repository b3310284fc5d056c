/*
 * Reads front-end settings from the configuration, clamping each into its slider's range and
 * logging any value that had to change.
 */
#include "corvina/app/config_setting.h"

#include "base/applog.h"
#include "base/text_format.h"
#include "corvina/panels/config_text.h"
#include "corvina/panels/general_tab.h"

namespace corvina {

float setting_from_config(std::string_view key, const std::optional<float>& value, SettingRange range,
                          float fallback) {
  if (!value) return fallback;
  // For a range of 0 to 1, a value of 1.5 becomes 1 and logs "Config: key=1.5 out of range (0 to
  // 1), using 1.".
  const float used = clamp_to_range(*value, range, fallback);
  // A NaN compares unequal to itself, so it is always reported.
  if (used != *value) {
    log_message(format("Config: {}={} out of range ({} to {}), using {}.", key, shortest_decimal(*value),
                       shortest_decimal(range.min), shortest_decimal(range.max), shortest_decimal(used)));
  }
  return used;
}

float keyboard_size_from_config(const KeyboardConfig& keyboard) {
  // The log names the value as "keyboard.default_size_percent".
  return setting_from_config("keyboard.default_size_percent", keyboard.default_size_percent, KEYBOARD_SIZE_RANGE,
                             KEYBOARD_SIZE_DEFAULT);
}

}  // namespace corvina
