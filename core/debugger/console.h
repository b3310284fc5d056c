// The debugger console: the commands the console window, the quick command
// bar and the panels send over the machine's command channel, executed one
// per frame against the machine. Each returns its output as lines of text
// ending with '\n' (possibly none); a malformed hexadecimal argument ends the
// command with a ConversionError and no effect.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "core/debugger/console_parse.h"
#include "core/machine/console_command.h"

namespace corvina {

struct Machine;

using ConsoleOutput = Result<std::string, ConversionError>;

// The version the help text opens with.
inline constexpr std::string_view CORVINA_VERSION = "2.1.0";

// The most scan lines' worth of time "l" steps before it reports the line it
// reached: with a one-line CRTC frame the line number never changes.
inline constexpr uint32_t NEXT_LINE_STEP_LIMIT_TSTATES = 256;

// Steps the machine (whether it runs or not) until `video_line` changes, a
// step returns 0 (a breakpoint or watchpoint stop) or
// NEXT_LINE_STEP_LIMIT_TSTATES have run: the console's "l" and the F9 key.
void step_to_next_video_line(Machine& machine);

// Takes the oldest command from the channel and executes it; nothing when
// the channel is empty.
std::optional<ConsoleOutput> run_console_command(Machine& machine);

// Executes one command against the machine.
ConsoleOutput execute_console_command(Machine& machine, const ConsoleCommand& command);

// "Version 2.1.0" and the help text.
std::string console_help_text();

// The commands that work on media files (disks, tapes, snapshots); kept apart
// from the monitor commands.
std::string run_disk_command(Machine& machine, const ConsoleCommand& command);
std::string run_blank_command(Machine& machine, const ConsoleCommand& command);
std::string run_tape_command(Machine& machine, const ConsoleCommand& command);
std::string run_snap_command(Machine& machine, const ConsoleCommand& command);
std::string run_snapload_command(Machine& machine, const ConsoleCommand& command);

}  // namespace corvina
