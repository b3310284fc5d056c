// The debugger's stepping keys of the main window: F8 runs one instruction,
// F9 runs to the next video line; both run whether the machine is stopped or
// not, and report to the log (the console window shows it).
#pragma once

namespace corvina {

struct Machine;

// The instruction at PC disassembled and logged, one step, the registers.
void single_step_key(Machine& machine);

// Steps to the next video line (bounded as the console's "l" is), then logs
// "Stepped to next video line (Line {})." and the registers.
void next_video_line_key(Machine& machine);

}  // namespace corvina
