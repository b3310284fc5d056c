#include "core/fdc.h"

#include "core/applog.h"
#include "core/text_format.h"

namespace corvina {

void fdc_reset_command_state(Fdc& fdc) {
  fdc.phase = FdcPhase::Command;
  fdc.command.clear();
  fdc.result.clear();
  fdc.exec_data.clear();
  fdc.command_length = 0;
  fdc.result_position = 0;
  fdc.exec_position = 0;
  fdc.interrupt_pending = 0;
  fdc.format_mode = 0;
  fdc.pending_st0 = 0;
  fdc.busy_timer = 0;
}

Result<void> load_dsk_file_b(Fdc& fdc, const std::string& path) {
  if (!fdc.drive_b_enabled) {
    return make_error("Drive B is not enabled in the configuration (config.toml: [drives] drive_b = true)");
  }
  Result<void> loaded = load_dsk_file(fdc.drive_b, path);
  if (!loaded.ok()) return loaded;
  fdc_reset_command_state(fdc);
  log_message(format("Floppy DSK Loaded on drive B: {}", path));
  return {};
}

}  // namespace corvina
