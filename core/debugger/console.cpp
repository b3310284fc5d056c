/*
 * Executes debugger console commands. run_console_command takes at most one command off the
 * machine's command channel per call and passes it to execute_console_command, which switches on
 * the command code and forwards to a handler. Handlers that return a plain string are converted
 * into ConsoleOutput, so only the handlers that return ConsoleOutput can end a command with a
 * ConversionError. Help, Unknown, Go, Pause and PowerCycle are handled inline rather than by a
 * separate handler.
 */
#include "core/debugger/console.h"

#include "core/debugger/console_commands.h"
#include "core/debugger/hardware_report.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"

namespace corvina {
namespace {

// Only "kb" or its long form "keyboard" starts the keyboard test; any other argument, including
// none, gets the status report. The test path only sets the pending flag and returns the prompt,
// so no matrix status is produced in this call.
std::string run_hardware(Machine& machine, const ConsoleCommand& command) {
  if (command.first_arg == "kb" || command.first_arg == "keyboard") {
    machine.keyboard_test_pending = 1;
    return "Waiting for a key press on the CPC window to show matrix status...\n";
  }
  return hardware_status_report(machine, 0);
}

}  // namespace

std::optional<ConsoleOutput> run_console_command(Machine& machine) {
  std::optional<ConsoleCommand> command = machine.command_channel.receiver.try_receive();
  // An empty channel gives nullopt, which lets a caller tell "no command" apart from a command
  // that printed nothing (an empty string).
  if (!command) return std::nullopt;
  return execute_console_command(machine, *command);
}

ConsoleOutput execute_console_command(Machine& machine, const ConsoleCommand& command) {
  switch (command.code) {
    case CommandCode::Help:
      return console_help_text();
    case CommandCode::Unknown:
      return std::string("Unknown command\n");
    case CommandCode::ShowMemory:
      return run_show_memory(machine, command);
    case CommandCode::SetMemory:
      return run_set_memory(machine, command);
    case CommandCode::SearchByte:
      return run_search_byte(machine, command);
    case CommandCode::Jump:
      return run_jump(machine, command);
    case CommandCode::Next:
      return run_next(machine);
    case CommandCode::NextLine:
      return run_next_line(machine);
    case CommandCode::ListBreakpoints:
      return run_list_breakpoints(machine);
    case CommandCode::SetBreakpoint:
      return run_set_breakpoint(machine, command);
    case CommandCode::FreeBreakpoint:
      return run_free_breakpoint(machine, command);
    case CommandCode::Registers:
      return format_registers(machine);
    case CommandCode::Hardware:
      return run_hardware(machine, command);
    // Go and Pause change nothing but machine.running, and they report the new state.
    case CommandCode::Go:
      machine.running = 1;
      return std::string("Emulation resumed !\n");
    case CommandCode::Pause:
      machine.running = 0;
      return std::string("Emulation paused !\n");
    case CommandCode::Disassemble:
      return run_disassemble(machine, command);
    case CommandCode::SetWatchpoint:
      return run_set_watchpoint(machine, command);
    case CommandCode::ListWatchpoints:
      return run_list_watchpoints(machine);
    case CommandCode::FreeWatchpoint:
      return run_free_watchpoint(machine, command);
    case CommandCode::Disk:
      return run_disk_command(machine, command);
    case CommandCode::Blank:
      return run_blank_command(machine, command);
    case CommandCode::Tape:
      return run_tape_command(machine, command);
    case CommandCode::Snap:
      return run_snap_command(machine, command);
    case CommandCode::SnapLoad:
      return run_snapload_command(machine, command);
    case CommandCode::PowerCycle:
      // power_cycle logs its own lines.
      power_cycle(machine);
      // An empty string means success with no output lines, not an error.
      return std::string();
    case CommandCode::Trace:
      return run_trace_command(machine, command);
    case CommandCode::RawMemory:
      return run_raw_memory(machine, command);
    case CommandCode::Volume:
      return run_volume_command(machine, command);
    case CommandCode::DriveB:
      return run_drive_b_command(machine, command);
    case CommandCode::Mouse:
      return run_mouse_command(machine, command);
    case CommandCode::Ram:
      return run_ram_command(machine, command);
    case CommandCode::TapeVolume:
      return run_tape_volume_command(machine, command);
    case CommandCode::Diag:
      return run_diag_command(machine, command);
  }
  // A panel may send any byte as a code; those outside the table get the help.
  return console_help_text();
}

}  // namespace corvina
