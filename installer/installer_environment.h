// The installer's settings as the program chooses them at start-up: the
// defaults, unless the environment points the installer elsewhere. This is
// how the end-to-end tests make the program install from a local server:
//   CORVINA_ROM_ARCHIVE_URL             the system ROM archive's address
//   CORVINA_DIAGNOSTIC_ROM_ARCHIVE_URL  the diagnostic ROM archive's address
//   CORVINA_INSTALLER_CA_FILE           a PEM file of authorities to trust
//                                       instead of the system's store
// Only https addresses are ever fetched, whatever these say.
#pragma once

#include "installer/installer.h"

namespace corvina {

InstallerSettings installer_settings_from_environment();

}  // namespace corvina
