#include "installer/rom_archive.h"

#include "core/chips/memory.h"
#include "core/machine/roms.h"

namespace corvina {

// Both addresses are plain settings: the installer needs nothing from them
// but a zip archive holding the members named here. The system archive is the
// French-keyboard (AZERTY) 6128 set in CPCEMU's file names; the diagnostic
// archive is release 1.3 of the Amstrad Diagnostics project.
RomArchive main_rom_archive() {
  return RomArchive{
      "https://www.cpc-emu.org/download/azerty.zip",
      {{"CPC6128.ROM", "OS6128-AZERTY.rom", OS_WITH_BASIC_BYTES},
       {"CPCADOS.ROM", "AMSDOS.ROM", MEMORY_PAGE_BYTES}},
  };
}

RomArchive diagnostic_rom_archive() {
  return RomArchive{
      "https://github.com/llopis/amstrad-diagnostics/releases/download/v1.3/AmstradDiag.zip",
      {{"AmstradDiagUpper.rom", "AmstradDiagUpper.rom", MEMORY_PAGE_BYTES}},
  };
}

}  // namespace corvina
