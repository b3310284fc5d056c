#include "core/machine/roms.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/file_read.h"
#include "base/text_format.h"
#include "config/paths.h"
#include "core/machine/machine.h"

namespace fs = std::filesystem;

namespace corvina {
namespace {

uint8_t* slot_start(Memory& memory, uint8_t slot) {
  return memory.upper_roms.data() + size_t{slot} * MEMORY_PAGE_BYTES;
}

// Copies at most one ROM's worth from `bytes` (starting at `from`) to `to`.
void copy_rom(const std::vector<uint8_t>& bytes, size_t from, uint8_t* to) {
  if (from >= bytes.size()) return;
  const size_t count = std::min<size_t>(bytes.size() - from, MEMORY_PAGE_BYTES);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), count, to);
}

// Reads at most `max_bytes` of a ROM file; the error names the file, since
// the user has to know which of up to four files to put back.
Result<std::vector<uint8_t>> read_rom_file(const fs::path& path, size_t max_bytes) {
  auto bytes = read_file_prefix(path, max_bytes, FileKinds::AnyReadable);
  if (!bytes.ok()) return make_error(rom_read_error_text(path, bytes.error().message));
  return bytes;
}

// Loads one upper ROM file into `slot` and marks it present.
Result<void> load_upper_rom(Memory& memory, const fs::path& path, uint8_t slot) {
  auto bytes = read_rom_file(path, MEMORY_PAGE_BYTES);
  if (!bytes.ok()) return bytes.error();
  copy_rom(bytes.value(), 0, slot_start(memory, slot));
  memory.rom_slot_present[slot] = 1;
  return {};
}

Result<void> copy_rom_files(Memory& memory, const RomConfig& rom, bool diagnostic_enabled) {
  // Only the first 32 KB decide where the bytes go; the rest of a longer
  // file is ignored, so that is all that is read.
  auto os = read_rom_file(rom_file_path(rom.system, DEFAULT_OS_ROM), OS_WITH_BASIC_BYTES);
  if (!os.ok()) return os.error();
  const std::vector<uint8_t>& os_bytes = os.value();
  copy_rom(os_bytes, 0, memory.lower_rom.data());
  if (os_bytes.size() >= OS_WITH_BASIC_BYTES) {
    copy_rom(os_bytes, MEMORY_PAGE_BYTES, slot_start(memory, BASIC_ROM_SLOT));
    memory.rom_slot_present[BASIC_ROM_SLOT] = 1;
  } else {
    Result<void> basic =
        load_upper_rom(memory, rom_file_path(rom.basic, DEFAULT_BASIC_ROM), BASIC_ROM_SLOT);
    if (!basic.ok()) return basic;
  }

  Result<void> amsdos =
      load_upper_rom(memory, rom_file_path(rom.amsdos, DEFAULT_AMSDOS_ROM), AMSDOS_ROM_SLOT);
  if (!amsdos.ok()) return amsdos;

  if (diagnostic_enabled) {
    return load_upper_rom(memory, rom_file_path(rom.diagnostic_upper, DEFAULT_DIAGNOSTIC_ROM),
                          DIAGNOSTIC_ROM_SLOT);
  }
  return {};
}

// A file the loader can read whole: a regular file (links followed). A
// directory or device would pass an existence test and then fail or misbehave
// when loaded; a path that cannot be inspected counts as missing.
bool is_loadable_file(const fs::path& path, uintmax_t* size = nullptr) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
  if (size != nullptr) {
    *size = fs::file_size(path, error);
    if (error) return false;
  }
  return true;
}

}  // namespace

std::string rom_read_error_text(const fs::path& path, std::string_view reason) {
  return format("Can't read ROM file {}: {}", path.string(), reason);
}

fs::path rom_file_path(const std::optional<std::string>& configured, std::string_view default_name) {
  if (configured) return expand_tilde(*configured);
  return expand_tilde((home_data_dir("ROM") / std::string(default_name)).string());
}

Result<void> load_roms(Memory& memory, const RomConfig& rom, bool diagnostic_enabled) {
  Result<void> result = copy_rom_files(memory, rom, diagnostic_enabled);
  // Whatever was copied, also before a failure, is what the CPU now sees.
  memory_update_pages(memory);
  return result;
}

Result<void> load_roms(Machine& machine) {
  return load_roms(machine.memory, machine.config.rom, machine.diag_rom_enabled != 0);
}

uint8_t check_rom_files(const RomConfig& rom) {
  uintmax_t os_size = 0;
  if (!is_loadable_file(rom_file_path(rom.system, DEFAULT_OS_ROM), &os_size)) return ROM_SET_MISSING;
  if (os_size < OS_WITH_BASIC_BYTES && !is_loadable_file(rom_file_path(rom.basic, DEFAULT_BASIC_ROM))) {
    return ROM_SET_MISSING;
  }
  if (!is_loadable_file(rom_file_path(rom.amsdos, DEFAULT_AMSDOS_ROM))) return ROM_SET_MISSING;
  return is_loadable_file(rom_file_path(rom.diagnostic_upper, DEFAULT_DIAGNOSTIC_ROM))
             ? ROM_SET_WITH_DIAGNOSTIC
             : ROM_SET_COMPLETE;
}

uint8_t check_rom_files(const Machine& machine) { return check_rom_files(machine.config.rom); }

}  // namespace corvina
