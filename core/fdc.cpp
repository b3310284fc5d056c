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

// TODO: the command, execution and result phases are not written yet: the
// controller always waits for a command and ignores what it is sent, so the
// firmware finds no disk.
uint8_t fdc_main_status(const Fdc& fdc) { return fdc.busy_timer != 0 ? 0x10 : 0x80; }

uint8_t fdc_read_data(Fdc& /*fdc*/) { return 0; }

void fdc_write_data(Fdc& /*fdc*/, uint8_t /*value*/) {}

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
