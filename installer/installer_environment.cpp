/*
 * Starts from InstallerSettings' defaults and overrides a field only when its environment variable
 * is set and non-empty.
 */
#include "installer/installer_environment.h"

#include <cstdlib>

namespace corvina {
namespace {

const char* non_empty_variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset and keeps the default.
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

InstallerSettings installer_settings_from_environment() {
  InstallerSettings settings;
  if (const char* url = non_empty_variable("CORVINA_ROM_ARCHIVE_URL")) settings.main_archive.url = url;
  if (const char* url = non_empty_variable("CORVINA_DIAGNOSTIC_ROM_ARCHIVE_URL")) settings.diagnostic_archive.url = url;
  if (const char* ca_file = non_empty_variable("CORVINA_INSTALLER_CA_FILE")) settings.https.ca_file = ca_file;
  return settings;
}

}  // namespace corvina
