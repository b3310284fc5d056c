// The console's media commands: disks, tapes and snapshots.
#include "core/console_commands.h"
#include "core/machine.h"
#include "config/paths.h"
#include "core/snapshot.h"
#include "core/text_format.h"

namespace corvina {

namespace {

constexpr std::string_view DEFAULT_SNAPSHOT_NAME = "snapshot.sna";

}  // namespace

// TODO: the disk, blank-disk and tape commands need insert_disk_a/b,
// eject_disk_a/b, create_blank_disk, insert_tape and eject_tape; until they
// exist these commands only say so.
std::string run_disk_command(Machine&, const ConsoleCommand&) { return "Disk commands not available\n"; }
std::string run_blank_command(Machine&, const ConsoleCommand&) { return "Disk commands not available\n"; }
std::string run_tape_command(Machine&, const ConsoleCommand&) { return "Tape commands not available\n"; }

std::string run_snap_command(Machine& machine, const ConsoleCommand& command) {
  const std::string_view name = command.first_arg.empty() ? DEFAULT_SNAPSHOT_NAME : command.first_arg;
  const ConfigResult<std::string> path = resolve_snapshot_save_path(machine.config.file, name);
  if (!path.ok()) return format("Error saving snapshot: {}\n", config_error_message(path.error()));
  const Result<void> saved = save_snapshot(machine, path.value());
  if (!saved.ok()) return format("Error saving snapshot: {}\n", saved.error().message);
  return std::string();
}

std::string run_snapload_command(Machine& machine, const ConsoleCommand& command) {
  if (command.first_arg.empty()) return "Usage: snapload <file.sna>\n";
  const Result<void> loaded = load_snapshot_file(machine, command.first_arg);
  if (!loaded.ok()) return format("Error loading snapshot: {}\n", loaded.error().message);
  return std::string();
}

}  // namespace corvina
