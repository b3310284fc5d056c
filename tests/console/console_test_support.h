// Helpers of the console tests: commands go through the machine's command
// channel and come back through run_console_command, as in the main loop,
// and a private HOME keeps file commands away from the real one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/debugger/console.h"
#include "core/machine/machine.h"
#include "support/temp_dir.h"

namespace corvina::test {

// Sends the typed line through a cloned sender and drains one command.
ConsoleOutput console_result(Machine& machine, std::string_view line);

// The same, for a command expected to succeed: its output text.
std::string console(Machine& machine, std::string_view line);

// The text split into its lines (each without its '\n').
std::vector<std::string> lines_of(const std::string& text);

}  // namespace corvina::test
