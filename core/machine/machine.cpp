/*
 * Builds the machine from a configuration and rebuilds it in place for a power cycle. Both paths
 * run init_hardware_state for the reset fields and then reset_line_tables for the video records.
 * rebuild_machine first saves the disk and tape paths and the drive B and mouse switches. It then
 * re-inserts them on the fresh hardware and loads the ROMs last. power_cycle clears running before
 * the rebuild, and only a successful rebuild sets it back.
 */
#include "core/machine/machine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/applog.h"
#include "base/text_format.h"
#include "config/config_load.h"
#include "core/machine/roms.h"

namespace corvina {
namespace {

// Every raster line's record shows the gate array as it is now: after a power
// cycle the renderer must not draw a line with the old palette.
void reset_line_tables(Machine& machine) {
  // Built once from the fresh gate-array state and copied into every record, so
  // init_hardware_state must run before this.
  const LineAttributes current{machine.screen_mode, machine.inks, machine.border};
  machine.line_attributes.fill(current);
  for (std::vector<uint8_t>& bytes : machine.line_bytes) {
    bytes.clear();
    // The longest line (R1 = 255): the capture never allocates.
    bytes.reserve(MAX_LINE_BYTES);
  }
}

}  // namespace

float unit_level_or(const std::optional<float>& configured, float fallback) {
  // For example, a configured 1.7 becomes 1.0 and -0.2 becomes 0.0.
  if (!configured || !std::isfinite(*configured)) return fallback;
  return std::clamp(*configured, 0.0F, 1.0F);
}

void init_hardware_state(Machine& machine, Memory memory) {
  machine.memory = std::move(memory);
  machine.psg = Psg{};
  machine.watchpoints.clear();
  machine.fdc.replace(Fdc{});
  machine.tape.replace(TapeDeck{});
  machine.mouse.replace(MouseState{});
  machine.watch_hit = WatchHit{};
  machine.interrupt_line_counter = 0;
  machine.selected_pen = 0;
  machine.inks = POWER_ON_INKS;
  machine.border = POWER_ON_INK;
  machine.screen_mode = POWER_ON_SCREEN_MODE;
  machine.vsync_interrupt_delay = 0;
  machine.interrupt_requested = 0;
  machine.interrupt_cancel = 0;
  machine.crtc = Crtc{};
  machine.ppi = Ppi{};
}

Machine build_machine() {
  ConfigResult<Config> loaded = load_config();
  // Any load failure falls back to a default Config rather than failing the build.
  if (!loaded.ok()) {
    log_message("Config file not found or invalid: drive B disabled by default.");
    return build_machine_from_config(Config{});
  }
  return build_machine_from_config(loaded.value());
}

Machine build_machine_from_config(const Config& config) {
  Machine machine;
  init_hardware_state(machine, new_memory(config.memory.extra_ram_banks));
  reset_line_tables(machine);
  // The command channel, breakpoints and trace start empty by construction.

  machine.fdc.with([&](Fdc& fdc) { fdc.drive_b_enabled = config.drives.drive_b ? 1 : 0; });
  if (config.drives.drive_b) log_message("Drive B enabled (config.toml)");
  machine.mouse.with([&](MouseState& mouse) { mouse.enabled = config.mouse.enabled ? 1 : 0; });
  if (config.mouse.enabled) log_message("Mouse enabled (config.toml)");

  // Set after init_hardware_state has replaced psg, so the configured tape amplitude is not
  // overwritten.
  machine.psg.sound.tape_amplitude = unit_level_or(config.audio.tape_amplitude, DEFAULT_TAPE_AMPLITUDE);
  machine.volume = unit_level_or(config.audio.volume, DEFAULT_VOLUME);
  machine.config = config;
  machine.cpu = Z80Cpu{};
  machine.running = 1;
  return machine;
}

Result<void> rebuild_machine(Machine& machine) {
  std::optional<std::string> disk_a;
  std::optional<std::string> disk_b;
  uint8_t drive_b_enabled = 0;
  // Saves what must survive before init_hardware_state replaces the cells; a drive's path is kept
  // only when it holds tracks, so an empty drive stays empty.
  machine.fdc.with([&](const Fdc& fdc) {
    if (fdc.drive_a.tracks) disk_a = fdc.drive_a.path;
    if (fdc.drive_b.tracks) disk_b = fdc.drive_b.path;
    drive_b_enabled = fdc.drive_b_enabled;
  });
  const uint8_t mouse_enabled = machine.mouse.with([](const MouseState& mouse) { return mouse.enabled; });
  const std::optional<std::string> tape_path =
      machine.tape.with([](const TapeDeck& deck) { return deck.path; });

  // The configuration copy, not the file: the "ram" command changes it for
  // exactly this moment.
  init_hardware_state(machine, new_memory(machine.config.memory.extra_ram_banks));
  // These fields lie outside init_hardware_state but are reset here too; breakpoints, trace,
  // volume and the command channel are left untouched.
  machine.cpu = Z80Cpu{};
  machine.total_tstates = 0;
  machine.line_accumulator = 0;
  machine.video_line = 0;
  machine.frame_done = 0;
  reset_line_tables(machine);
  machine.skip_breakpoint_once = 0;
  machine.keyboard_test_pending = 0;

  machine.fdc.with([&](Fdc& fdc) {
    fdc.drive_b_enabled = drive_b_enabled;
    // A disk whose file has gone stays out without a message: the user sees
    // an empty drive, as after removing the disk.
    if (disk_a && load_dsk_file(fdc.drive_a, *disk_a).ok()) {
      fdc_reset_command_state(fdc);
      log_message(format("Floppy DSK Loaded on drive A: {}", *disk_a));
    }
    if (disk_b) (void)load_dsk_file_b(fdc, *disk_b);
  });
  machine.mouse.with([&](MouseState& mouse) { mouse.enabled = mouse_enabled; });
  if (tape_path) {
    machine.tape.with([&](TapeDeck& deck) { (void)load_tape_file(deck, *tape_path); });
  }

  // The ROMs load last, into the fresh memory; on failure the error returns before running is set.
  Result<void> roms = load_roms(machine);
  if (!roms.ok()) return roms;
  machine.running = 1;
  log_message("Power on.");
  return {};
}

void power_cycle(Machine& machine) {
  // Cleared before the rebuild, so the machine stays stopped if the rebuild fails.
  machine.running = 0;
  log_message("Power off.");
  Result<void> rebuilt = rebuild_machine(machine);
  if (!rebuilt.ok()) {
    log_message(format("Power cycle failed: {}", rebuilt.error().message));
    return;
  }
  log_message("Power cycle complete.");
}

// A copy of the stored sender, sharing its queue with the machine's receiver.
CommandSender clone_command_sender(const Machine& machine) { return machine.command_channel.sender; }

}  // namespace corvina
