#include "core/disk_media.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "base/applog.h"
#include "base/file_write.h"
#include "base/text_format.h"
#include "config/paths.h"
#include "core/dsk.h"
#include "core/machine.h"

namespace corvina {
namespace {

void empty_drive(Drive& drive) {
  drive.tracks.reset();
  drive.inserted = 0;
  drive.path = NO_DISK_PATH;
}

// Disk images are written whole through a temporary file, so a failed write
// never leaves a half-written image; a missing folder for a new blank disk is
// created first.
Result<void> write_disk_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return make_error(error.message());
  }
  return replace_file_bytes(path, bytes);
}

}  // namespace

Result<void> insert_disk_a(Machine& machine, std::string_view name) {
  const std::string path = resolve_disk_path(machine.config.file, name);
  return machine.fdc.with([&](Fdc& fdc) -> Result<void> {
    Result<void> loaded = load_dsk_file(fdc.drive_a, path);
    if (!loaded.ok()) return loaded;
    fdc_reset_command_state(fdc);
    log_message(format("Floppy DSK Loaded on drive A: {}", path));
    return {};
  });
}

Result<void> insert_disk_b(Machine& machine, std::string_view name) {
  const std::string path = resolve_disk_path(machine.config.file, name);
  return machine.fdc.with([&](Fdc& fdc) { return load_dsk_file_b(fdc, path); });
}

void eject_disk_a(Fdc& fdc) {
  empty_drive(fdc.drive_a);
  fdc_reset_command_state(fdc);
  log_message("Floppy DSK Ejected from drive A");
}

void eject_disk_b(Fdc& fdc) {
  if (!fdc.drive_b_enabled) {
    log_message("Drive B is not enabled in the configuration (config.toml)");
    return;
  }
  empty_drive(fdc.drive_b);
  fdc_reset_command_state(fdc);
  log_message("Floppy DSK Ejected from drive B");
}

Result<void> create_blank_disk(Machine& machine, std::string_view name, bool drive_b) {
  // Drive B is checked before anything is written: a refused insert would
  // otherwise leave a new file behind, and the next try would find it there.
  if (drive_b && !machine.fdc.with([](Fdc& fdc) { return fdc.drive_b_enabled != 0; })) {
    return make_error(DRIVE_B_DISABLED_MESSAGE);
  }
  const std::string path = resolve_blank_disk_path(machine.config.file, name);
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    return make_error(format("File already exists: {}", path));
  }
  Result<std::vector<uint8_t>> bytes = serialize_dsk(format_blank_disk());
  CHECK(bytes.ok());  // the blank disk always fits the standard layout
  Result<void> written = write_disk_file(path, bytes.value());
  if (!written.ok()) return written;
  return drive_b ? insert_disk_b(machine, path) : insert_disk_a(machine, path);
}

void save_dsk_file(Fdc& fdc) {
  const Drive& drive = fdc.selected_unit == 0 ? fdc.drive_a : fdc.drive_b;
  if (drive.path == NO_DISK_PATH || !drive.tracks) return;
  Result<std::vector<uint8_t>> bytes = serialize_dsk(*drive.tracks);
  Result<void> written = bytes.ok() ? write_disk_file(drive.path, bytes.value()) : Result<void>(bytes.error());
  if (!written.ok()) log_message(format("Error writing '{}': {}", drive.path, written.error().message));
}

}  // namespace corvina
