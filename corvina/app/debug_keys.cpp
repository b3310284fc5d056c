#include "corvina/app/debug_keys.h"

#include "base/applog.h"
#include "base/text_format.h"
#include "core/console.h"
#include "core/machine.h"
#include "core/status.h"
#include "core/step.h"

namespace corvina {

void single_step_key(Machine& machine) {
  log_message(disassembly_text(machine, machine.cpu.main.pc));
  step_machine(machine);
  log_registers(machine);
}

void next_video_line_key(Machine& machine) {
  step_to_next_video_line(machine);
  log_message(format("Stepped to next video line (Line {}).", machine.video_line));
  log_registers(machine);
}

}  // namespace corvina
