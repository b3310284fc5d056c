// The CRT shader's settings as the configuration file's `crt` table gives
// them at start: each absent key takes its default, and each present one is
// brought into its slider's range (setting_from_config), so a hand-edited
// inf or nan never reaches the shader.
#pragma once

#include "config/config.h"
#include "gpu/crt_params.h"

namespace corvina {

CrtSettings crt_settings_from_config(const CrtConfig& crt);

// Whether the CRT shader is on at start: `crt.enabled_at_startup` present
// and true.
bool crt_enabled_at_startup(const CrtConfig& crt);

}  // namespace corvina
