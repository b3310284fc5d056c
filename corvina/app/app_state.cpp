/*
 * Builds the main loop's state from the start-up machine and answers three questions each frame
 * asks of it: whether a panel is open, whether the main window's user-interface pass must run, and
 * whether a key press goes to the machine. The constructor fills the configuration panel, its
 * installer job and the file dialog from the environment, then takes the disk indicator and
 * keyboard size from the machine's configuration.
 */
#include "corvina/app/app_state.h"

#include "corvina/app/config_setting.h"
#include "corvina/panels/preset_file_dialog.h"
#include "installer/installer_environment.h"
#include "installer/installer_worker.h"

namespace corvina {

// Members initialise in declaration order and `machine` is declared first, so
// `clone_command_sender` sees the moved-in machine rather than an empty one; the configuration
// panel starts open exactly when ROMs are missing.
AppState::AppState(Machine machine_in, std::optional<Autotype> autotype_in, bool roms_missing_in)
    : machine(std::move(machine_in)),
      autotype(std::move(autotype_in)),
      config_panel_open(roms_missing_in),
      roms_missing(roms_missing_in),
      command_sender(clone_command_sender(machine)) {
  // Assigned in the body rather than the initialiser list because it reads the already moved-in
  // `machine`.
  config_panel = new_config_panel_state(machine, roms_missing_in);
  // The installer's addresses may be redirected by the environment (how the
  // end-to-end tests install from a local server).
  config_panel.roms.installer_job = rom_installer_job(installer_settings_from_environment());
  // GTK's dialog, or the tests' preset answer (CORVINA_FILE_DIALOG_ANSWER).
  file_dialog = file_dialog_from_environment();
  const Config& config = machine.config;
  // An absent setting leaves the disk indicator on.
  disk_indicator_enabled = config.display.show_disk_access_indicator.value_or(true);
  keyboard_size = keyboard_size_from_config(config.keyboard);
}

FrameBuffer new_frame_buffer() { return FrameBuffer{std::vector<uint8_t>(FRAME_BYTES, 0)}; }

bool any_panel_open(const AppState& state) {
  return state.quick_command_open || state.config_panel_open || state.virtual_keyboard_open;
}

bool main_ui_pass_due(const AppState& state, Instant now) {
  return any_panel_open(state) || osd_live(state.osd, now) || state.disk_dot_due;
}

bool key_press_reaches_machine(const AppState& state, bool from_main_window) {
  return from_main_window && !state.quick_command_open && !state.config_panel_open;
}

}  // namespace corvina
