// The console's media commands: disks, tapes and snapshots.
#include "core/console_commands.h"
#include "core/machine.h"
#include "core/text_format.h"

namespace corvina {

// TODO: the disk, blank-disk and tape commands need insert_disk_a/b,
// eject_disk_a/b, create_blank_disk, insert_tape and eject_tape; until they
// exist these commands only say so.
std::string run_disk_command(Machine&, const ConsoleCommand&) { return "Disk commands not available\n"; }
std::string run_blank_command(Machine&, const ConsoleCommand&) { return "Disk commands not available\n"; }
std::string run_tape_command(Machine&, const ConsoleCommand&) { return "Tape commands not available\n"; }
std::string run_snap_command(Machine&, const ConsoleCommand&) { return "Snapshot commands not available\n"; }
std::string run_snapload_command(Machine&, const ConsoleCommand&) {
  return "Snapshot commands not available\n";
}

}  // namespace corvina
