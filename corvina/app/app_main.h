// The program's start-up: announce, read the command line, build the machine,
// load the ROMs, insert the media named on the command line, prepare the
// automatic typing, then hand everything to the main loop, which owns it for
// the rest of the run. Nothing here touches SDL or opens a window; every
// report goes to the application log. Only a main-loop set-up failure reaches
// the standard error stream.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"

namespace corvina {

// The main loop as start-up sees it (run_main_loop in the program; a stub in
// tests). It returns an error only when its set-up failed.
using MainLoopFunction =
    std::function<Result<void>(Machine machine, std::optional<Autotype> autotype, bool roms_missing)>;

// Start-up's line after the loader's own error line (which names the file).
inline constexpr std::string_view MISSING_ROMS_LINE =
    "No ROMs found in ~/.corvina/ROM \u2014 opening the ROM installer.";
// The same when the system ROMs loaded and only --diag's ROM did not.
inline constexpr std::string_view MISSING_DIAGNOSTIC_ROM_LINE =
    "Diagnostic ROM missing for --diag \u2014 opening the ROM installer.";

// Runs start-up with `args` (the program's own path first) and returns the
// process exit status: 0 when the main loop returned normally, 1 after
// writing the fatal error line to `error_stream`.
int app_main(std::span<const std::string> args, const MainLoopFunction& run_loop, std::ostream& error_stream);

// "Error: " and the text as a quoted string, with double quotes and
// backslashes (and, so that it stays one line, control characters) escaped,
// then a line break.
std::string fatal_error_line(std::string_view text);

}  // namespace corvina
