// The console's command handlers, grouped by concern in their own files and
// dispatched by execute_console_command (core/debugger/console.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/debugger/console.h"

namespace corvina {

// Monitor: memory, search, stepping, breakpoints, watchpoints, disassembly.
ConsoleOutput run_show_memory(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_set_memory(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_search_byte(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_jump(Machine& machine, const ConsoleCommand& command);
std::string run_next(Machine& machine);
std::string run_next_line(Machine& machine);
std::string run_list_breakpoints(const Machine& machine);
ConsoleOutput run_set_breakpoint(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_free_breakpoint(Machine& machine, const ConsoleCommand& command);
std::string run_list_watchpoints(const Machine& machine);
ConsoleOutput run_set_watchpoint(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_free_watchpoint(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_disassemble(Machine& machine, const ConsoleCommand& command);
ConsoleOutput run_raw_memory(Machine& machine, const ConsoleCommand& command);

// Settings and the trace.
std::string run_trace_command(Machine& machine, const ConsoleCommand& command);
std::string run_volume_command(Machine& machine, const ConsoleCommand& command);
std::string run_tape_volume_command(Machine& machine, const ConsoleCommand& command);
std::string run_drive_b_command(Machine& machine, const ConsoleCommand& command);
std::string run_mouse_command(Machine& machine, const ConsoleCommand& command);
std::string run_ram_command(Machine& machine, const ConsoleCommand& command);
std::string run_diag_command(Machine& machine, const ConsoleCommand& command);

// A decimal number, optionally signed, with an optional fraction or exponent;
// nothing for any other text, an infinity or a NaN (which would survive
// clamping and reach the sound path).
std::optional<double> parse_decimal_number(std::string_view text);

// An unsigned decimal integer with an optional "+"; nothing when it is not
// one or does not fit 64 bits.
std::optional<uint64_t> parse_unsigned_decimal(std::string_view text);

}  // namespace corvina
