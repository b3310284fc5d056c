/*
 * Inserts, ejects and creates floppy images for drives A and B. Each change to the controller goes
 * through machine.fdc.with, while disk paths are resolved from the configuration file outside that
 * call. A successful drive A load and each eject that empties a drive reset the controller's
 * command state. Drive B loading is handed whole to load_dsk_file_b. Creating a blank disk checks
 * drive B, refuses an existing path, writes the serialized blank image and then inserts it like
 * any named disk.
 */
#include "core/media/disk_media.h"

#include <filesystem>
#include <system_error>

#include "base/applog.h"
#include "base/text_format.h"
#include "config/paths.h"
#include "core/chips/dsk.h"
#include "core/machine/machine.h"

namespace corvina {
namespace {

// Drops the track data and marks the drive as holding no disk; both eject paths use it.
void empty_drive(Drive& drive) {
  drive.tracks.reset();
  drive.inserted = 0;
  drive.path = NO_DISK_PATH;
}

}  // namespace

Result<void> insert_disk_a(Machine& machine, std::string_view name) {
  const std::string path = resolve_disk_path(machine.config.file, name);
  return machine.fdc.with([&](Fdc& fdc) -> Result<void> {
    Result<void> loaded = load_dsk_file(fdc.drive_a, path);
    if (!loaded.ok()) return loaded;
    // Reached only after a successful load: a failed load returns first and leaves the command
    // state alone.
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
  // With drive B switched off, the eject only logs and changes nothing.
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
  // symlink_status with an error code never throws, and a dangling symbolic link still counts as
  // existing, so nothing is written through it.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    return make_error(format("File already exists: {}", path));
  }
  Result<std::vector<uint8_t>> bytes = serialize_dsk(format_blank_disk());
  CHECK(bytes.ok());  // the blank disk always fits the standard layout
  Result<void> written = write_disk_file(path, bytes.value());
  if (!written.ok()) return written;
  return drive_b ? insert_disk_b(machine, path) : insert_disk_a(machine, path);
}

}  // namespace corvina
