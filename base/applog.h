// The application log: the one process-wide list of pending lines that every
// part of the emulator reports to. The main loop takes the whole list once per
// frame for the debugger console. Safe from any thread; nothing here is written
// to stdout or to a file.
#pragma once

#include <string>
#include <vector>

namespace corvina {

// Appends one line (no terminator). Format the line before calling: the lock
// is held only for the append.
void log_message(std::string line);

// Returns every pending line, oldest first, and leaves the list empty.
std::vector<std::string> take_log_messages();

}  // namespace corvina
