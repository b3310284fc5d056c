// The media operations on the two floppy drives that the console, the
// command line, the configuration panel and dropped files use: insert,
// eject, and create a blank disk. Each logs its own success line and returns
// a failure as text for its caller to report.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "core/chips/fdc.h"

namespace corvina {

struct Machine;

// Resolves `name` in the configured disk directory and loads it into drive A.
Result<void> insert_disk_a(Machine& machine, std::string_view name);

// The same for drive B; refused while drive B is switched off.
Result<void> insert_disk_b(Machine& machine, std::string_view name);

void eject_disk_a(Fdc& fdc);

// Only logs the refusal while drive B is switched off.
void eject_disk_b(Fdc& fdc);

// Writes a freshly formatted data disk under `name` (the configured disk
// directory for a bare name) and inserts it into drive A, or B when
// `drive_b`. Refuses to overwrite an existing file: the name of a disk the
// user already has would otherwise wipe it.
Result<void> create_blank_disk(Machine& machine, std::string_view name, bool drive_b);

}  // namespace corvina
