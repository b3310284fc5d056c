// SIGINT and SIGTERM end the program normally (status 0): SDL turns them into
// a quit event once its video subsystem is up. The program holds them back
// (blocked, so they stay pending) from its first instruction until then, so
// that a signal arriving during start-up is not fatal but ends the program at
// its first frame.
#pragma once

namespace corvina {

// Blocks SIGINT and SIGTERM for the calling thread (and the threads it
// starts afterwards).
void hold_quit_signals();

// Unblocks them; a signal that arrived meanwhile is delivered now.
void release_quit_signals();

}  // namespace corvina
