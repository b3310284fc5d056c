/*
 * Maps each ConfigError to the fixed text that callers print after a colon in their own line.
 */
#include "config/config.h"

namespace corvina {

std::string_view config_error_message(ConfigError error) {
  switch (error) {
    case ConfigError::CantLoad:
      return "Can't load config file";
    case ConfigError::BadFormat:
      return "Bad config file format";
    case ConfigError::Io:
      return "I/O Error";
  }
  // Reached only for a value outside the three enumerators, since every case above returns.
  CHECK(false);
  return {};
}

}  // namespace corvina
