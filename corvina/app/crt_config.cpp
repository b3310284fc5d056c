/*
 * Builds the CRT settings by walking the CRT_SETTINGS table, whose entries pair a settings field
 * with its configuration field through pointers to members.
 */
#include "corvina/app/crt_config.h"

#include <string>

#include "corvina/app/config_setting.h"
#include "corvina/panels/crt_tab.h"

namespace corvina {

CrtSettings crt_settings_from_config(const CrtConfig& crt) {
  const CrtSettings defaults;
  CrtSettings settings;
  for (const CrtSetting& setting : CRT_SETTINGS) {
    // Each key is logged as "crt." plus the entry's key, and an absent or non-finite value falls
    // back to the default-constructed CrtSettings' value for that field.
    settings.*setting.field = setting_from_config(std::string("crt.") + setting.key, crt.*setting.configured,
                                                  setting.range, defaults.*setting.field);
  }
  return settings;
}

bool crt_enabled_at_startup(const CrtConfig& crt) { return crt.enabled_at_startup.value_or(false); }

}  // namespace corvina
