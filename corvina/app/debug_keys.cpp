/*
 * Handles the two stepping keys: each runs the machine forward and then logs where it stopped
 * together with the registers.
 */
#include "corvina/app/debug_keys.h"

#include "base/applog.h"
#include "base/text_format.h"
#include "core/debugger/console.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"
#include "core/machine/step.h"

namespace corvina {

void single_step_key(Machine& machine) {
  // Disassembled before stepping, so the log shows the instruction about to run at the current PC.
  log_message(disassembly_text(machine, machine.cpu.main.pc));
  step_machine(machine);
  log_registers(machine);
}

void next_video_line_key(Machine& machine) {
  step_to_next_video_line(machine);
  // Reads `video_line` after the step, so the logged number is the line reached.
  log_message(format("Stepped to next video line (Line {}).", machine.video_line));
  log_registers(machine);
}

}  // namespace corvina
