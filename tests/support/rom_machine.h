// A CPC built for tests from ROM files in the test data, never from the
// user's configuration file.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "core/machine/machine.h"

namespace corvina::test {

// A machine whose `rom` table names the given OS+BASIC and AMSDOS images,
// with the ROMs loaded; nothing run yet.
Result<Machine> build_rom_machine(const std::filesystem::path& system_rom,
                                  const std::filesystem::path& amsdos_rom);

}  // namespace corvina::test
