// The console's media commands: disks, tapes and snapshots.
#include "base/text_format.h"
#include "config/paths.h"
#include "core/debugger/console_commands.h"
#include "core/machine/machine.h"
#include "core/machine/tape.h"
#include "core/media/disk_media.h"
#include "core/media/snapshot.h"

namespace corvina {

namespace {

// Name used by "snap" when no file is given; it goes through resolve_snapshot_save_path like any
// typed name, so it is placed the same way.
constexpr std::string_view DEFAULT_SNAPSHOT_NAME = "snapshot.sna";

// "disk" and "blank" work on drive B when their second word is "b" or "B".
bool on_drive_b(const ConsoleCommand& command) {
  return command.second_arg == "b" || command.second_arg == "B";
}

}  // namespace

std::string run_disk_command(Machine& machine, const ConsoleCommand& command) {
  // Read before the eject check so that "disk eject b" ejects drive B while "disk eject" ejects
  // drive A.
  const bool drive_b = on_drive_b(command);
  if (command.first_arg == "eject") {
    // The ejects log their own lines (drive B's refusal included).
    machine.fdc.with([&](Fdc& fdc) { drive_b ? eject_disk_b(fdc) : eject_disk_a(fdc); });
    return std::string();
  }
  // Any first word other than "eject" is taken as the image path; on success nothing is printed
  // here.
  const Result<void> inserted =
      drive_b ? insert_disk_b(machine, command.first_arg) : insert_disk_a(machine, command.first_arg);
  if (!inserted.ok()) return format("Error loading disk: {}\n", inserted.error().message);
  return std::string();
}

std::string run_blank_command(Machine& machine, const ConsoleCommand& command) {
  // The third argument picks drive B; the success line echoes the file name as it was typed.
  const Result<void> created = create_blank_disk(machine, command.first_arg, on_drive_b(command));
  if (!created.ok()) return format("Error creating blank disk: {}\n", created.error().message);
  return format("Blank disk created and inserted: {}\n", command.first_arg);
}

std::string run_tape_command(Machine& machine, const ConsoleCommand& command) {
  if (command.first_arg == "eject") {
    eject_tape(machine);
    return std::string();
  }
  const Result<void> inserted = insert_tape(machine, command.first_arg);
  if (!inserted.ok()) return format("Error loading tape: {}\n", inserted.error().message);
  return std::string();
}

std::string run_snap_command(Machine& machine, const ConsoleCommand& command) {
  const std::string_view name = command.first_arg.empty() ? DEFAULT_SNAPSHOT_NAME : command.first_arg;
  // Both the path lookup and the save can fail, each with its own error text after the same "Error
  // saving snapshot" prefix; nothing is saved when the path cannot be resolved.
  const ConfigResult<std::string> path = resolve_snapshot_save_path(machine.config.file, name);
  if (!path.ok()) return format("Error saving snapshot: {}\n", config_error_message(path.error()));
  const Result<void> saved = save_snapshot(machine, path.value());
  if (!saved.ok()) return format("Error saving snapshot: {}\n", saved.error().message);
  return std::string();
}

std::string run_snapload_command(Machine& machine, const ConsoleCommand& command) {
  // Unlike "snap", loading has no default file name, so an empty argument only prints the usage.
  if (command.first_arg.empty()) return "Usage: snapload <file.sna>\n";
  const Result<void> loaded = load_snapshot_file(machine, command.first_arg);
  if (!loaded.ok()) return format("Error loading snapshot: {}\n", loaded.error().message);
  return std::string();
}

}  // namespace corvina
