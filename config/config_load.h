// Reading config.toml (.config/corvina/config.toml under the home directory)
// into a Config. All or nothing: one bad value anywhere rejects the whole file
// and the caller runs on a default Config.
#pragma once

#include <string_view>

#include "config/config.h"

namespace corvina {

// Reads and parses the user's file. CantLoad without a home directory, Io when
// the file is missing, unreadable or not UTF-8, BadFormat otherwise.
ConfigResult<Config> load_config();

// Parses a TOML document into a Config; any failure is BadFormat.
ConfigResult<Config> parse_config_text(std::string_view text);

}  // namespace corvina
