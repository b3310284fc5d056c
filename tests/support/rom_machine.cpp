/*
 * Builds a machine from a Config that names the two ROM files, then loads them. If loading fails,
 * its error is returned instead of the machine.
 */
#include "support/rom_machine.h"

#include <utility>

#include "config/config.h"
#include "core/machine/roms.h"

namespace corvina::test {

Result<Machine> build_rom_machine(const std::filesystem::path& system_rom,
                                  const std::filesystem::path& amsdos_rom) {
  Config config;
  config.rom.system = system_rom.string();
  config.rom.amsdos = amsdos_rom.string();
  Machine machine = build_machine_from_config(config);
  // The paths must already be in the config, because load_roms works only from the machine.
  Result<void> loaded = load_roms(machine);
  if (!loaded.ok()) return loaded.error();
  return Result<Machine>(std::move(machine));
}

}  // namespace corvina::test
