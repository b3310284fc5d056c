// The whole emulated CPC 6128 in one record: memory, the devices, the gate
// array and CRTC state, the video line tables, the debugger state, the
// machine's copy of the configuration and the Z80.
//
// A power cycle rebuilds the hardware part in place (rebuild_machine) while
// the debugger state, the configuration copy, the command channel and the
// inserted media (by file path) survive. The floppy controller, the tape deck
// and the mouse interface sit in exclusive-access cells: one operation at a
// time works on each.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/exclusive_cell.h"
#include "base/result.h"
#include "config/config.h"
#include "core/chips/crtc.h"
#include "core/chips/fdc.h"
#include "core/chips/memory.h"
#include "core/chips/mouse.h"
#include "core/chips/ppi.h"
#include "core/chips/psg.h"
#include "core/machine/command_channel.h"
#include "core/machine/tape.h"
#include "core/machine/trace.h"
#include "z80/registers.h"

namespace corvina {

// Set by a CPU write to a watched address; the step stops after the
// instruction and clears it.
struct WatchHit {
  uint8_t hit = 0;
  uint16_t address = 0;

  friend bool operator==(const WatchHit&, const WatchHit&) = default;
};

inline constexpr float DEFAULT_VOLUME = 0.5F;
inline constexpr float DEFAULT_TAPE_AMPLITUDE = 0.1F;

// "Reset" marks what a power cycle returns to its power-on value; the rest
// survives it.
struct Machine {
  // Hardware part: init_hardware_state.
  Memory memory;                                // Reset
  Psg psg;                                      // Reset (tape amplitude back to 0.1)
  std::unordered_set<uint16_t> watchpoints;     // Reset (emptied)
  ExclusiveCell<Fdc> fdc;                       // Reset, disks re-inserted
  ExclusiveCell<TapeDeck> tape;                 // Reset, tape re-inserted
  ExclusiveCell<MouseState> mouse;              // Reset, `enabled` kept
  WatchHit watch_hit;                           // Reset
  uint32_t interrupt_line_counter = 0;          // Reset: gate-array scan-line counter 0-51
  uint8_t selected_pen = 0;                     // Reset: 0-15, 16 = border
  std::array<uint8_t, 16> inks = POWER_ON_INKS;  // Reset: hardware colours of the pens
  uint8_t border = POWER_ON_INK;                // Reset
  uint8_t screen_mode = POWER_ON_SCREEN_MODE;   // Reset
  uint8_t vsync_interrupt_delay = 0;            // Reset
  uint8_t interrupt_requested = 0;              // Reset
  uint8_t interrupt_cancel = 0;                 // Reset
  Crtc crtc;                                    // Reset
  Ppi ppi;                                      // Reset

  CommandChannel command_channel = new_command_channel();  // kept
  std::array<LineAttributes, RECORDED_LINES> line_attributes{};  // set to the gate array's state
  std::array<std::vector<uint8_t>, RECORDED_LINES> line_bytes{};  // emptied
  TraceBuffer trace;                            // kept
  Config config;                                // kept; "ram" edits memory.extra_ram_banks
  Z80Cpu cpu;                                   // Reset
  std::unordered_set<uint16_t> breakpoints;     // kept
  uint64_t total_tstates = 0;                   // Reset
  uint32_t line_accumulator = 0;                // Reset
  uint32_t video_line = 0;                      // Reset
  float volume = DEFAULT_VOLUME;                // kept
  float speed_percent = 100.0F;                 // kept; written by the front end
  uint32_t late_frames = 0;                     // kept; written by the front end
  uint32_t lines_per_frame = 312;               // kept
  uint32_t lines_since_vsync = 0;               // kept
  uint32_t interrupts_per_frame = 6;            // kept
  uint32_t interrupts_this_frame = 0;           // kept
  uint32_t unimplemented_count = 0;             // kept
  uint8_t frame_done = 0;                       // Reset
  uint8_t diag_rom_enabled = 0;                 // kept
  uint8_t running = 1;                          // 0 from the start of a power cycle, 1 when it succeeds
  uint8_t skip_breakpoint_once = 0;             // Reset
  uint8_t keyboard_test_pending = 0;            // Reset

  Machine() = default;
  Machine(Machine&&) noexcept = default;
  Machine& operator=(Machine&&) noexcept = default;
  Machine(const Machine&) = delete;  // one machine, one owner
  Machine& operator=(const Machine&) = delete;
  ~Machine() = default;
};

// Loads the user's configuration file (or, when it is missing or invalid,
// logs so and takes the defaults) and builds the machine from it. The ROMs
// are not loaded: the caller sets diag_rom_enabled and calls load_roms.
Machine build_machine();

// Builds the machine from a given configuration: the seam for tests and
// tools, which never touches the configuration file.
Machine build_machine_from_config(const Config& config);

// Puts the hardware part (memory, psg, watchpoints, fdc, tape, mouse,
// watch_hit, the gate-array fields, crtc, ppi) in its power-on state, with
// `memory` as the new memory.
void init_hardware_state(Machine& machine, Memory memory);

// The power-cycle rebuild: fresh hardware (memory sized by the machine's own
// configuration copy), the switches and media kept, then the ROMs loaded.
// Returns the ROM loader's error; `running` is then left as it was.
Result<void> rebuild_machine(Machine& machine);

// "Power off.", the rebuild, then "Power cycle complete." or "Power cycle
// failed: ..."; the machine runs again only after a success.
void power_cycle(Machine& machine);

// A new sending end of the command channel, for the panels and the console.
CommandSender clone_command_sender(const Machine& machine);

// A configured level: the value clamped to 0-1, or `fallback` when it is
// absent or not a finite number (a NaN would survive clamping and poison the
// sound path).
float unit_level_or(const std::optional<float>& configured, float fallback);

}  // namespace corvina
