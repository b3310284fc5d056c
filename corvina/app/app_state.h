// Everything the main loop keeps across frames apart from SDL and the GPU:
// the machine, the automatic typing, the panels' open flags, the settings the
// user interface edits through the pending fields, the virtual keyboard's
// held keys, the console history, the on-screen message, the frame buffer and
// the pacing and speed figures. Headless, so the frame's steps are tested
// without a window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/machine/autotype.h"
#include "core/machine/command_channel.h"
#include "core/machine/machine.h"
#include "core/machine/video.h"
#include "corvina/app/console_history.h"
#include "corvina/app/host_cursor.h"
#include "corvina/app/osd.h"
#include "corvina/app/pacing.h"
#include "corvina/app/virtual_keys.h"
#include "corvina/app/zoom.h"
#include "corvina/input/key_hold.h"
#include "corvina/panels/config_panel.h"
#include "corvina/panels/file_dialog.h"
#include "corvina/panels/general_tab.h"
#include "corvina/panels/keyboard_panel.h"
#include "gpu/crt_params.h"

namespace corvina {

// The 800 x 600 RGB picture the main window shows, all black.
FrameBuffer new_frame_buffer();

struct AppState {
  // Takes the machine and the typing over from start-up; the panels start as
  // `roms_missing` asks (the configuration panel open on its ROMs tab).
  AppState(Machine machine_in, std::optional<Autotype> autotype_in, bool roms_missing);

  Machine machine;
  std::optional<Autotype> autotype;  // dropped once it is Done

  bool keep_running = true;  // false ends the loop after the current frame
  bool quick_command_open = false;
  bool config_panel_open = false;
  bool virtual_keyboard_open = false;
  bool status_window_shown = false;
  bool console_window_shown = false;
  // The console window's input line: its text, and whether it takes the
  // keyboard focus when next drawn.
  std::string console_input;
  bool console_focus_request = true;
  bool mouse_captured = false;
  bool pointer_in_main_window = false;
  bool roms_missing = false;  // the configuration panel opens on its ROMs tab

  ZoomLevel zoom = ZoomLevel::X1;
  std::optional<ZoomLevel> pending_zoom;
  bool disk_indicator_enabled = true;
  bool disk_dot_due = false;
  CrtSettings ui_crt_settings;
  std::optional<CrtSettings> pending_crt_settings;
  float keyboard_size = KEYBOARD_SIZE_DEFAULT;
  std::optional<float> pending_keyboard_size;

  // Host key changes on their way to the matrix, each held long enough for
  // the firmware's scan to see it.
  HostKeyQueue host_keys;

  VirtualKeySet held_virtual_keys;
  // What the virtual keyboard reports held in this frame's pass; nothing
  // when the pass did not run or the keyboard is not shown.
  std::optional<VirtualKeySet> reported_virtual_keys;

  ConfigPanelState config_panel;
  // The configuration window's file dialog (GTK, started on first use, or
  // the answer preset by CORVINA_FILE_DIALOG_ANSWER for the window tests).
  std::unique_ptr<FileDialog> file_dialog;
  KeyboardPanelState keyboard_panel;

  uint64_t config_layout_counter = 0;
  uint64_t keyboard_layout_counter = 0;

  ConsoleHistory console_history;
  std::string quick_command_input;
  bool quick_command_focus_request = true;
  CommandSender command_sender;

  // What each window's user-interface pass asks of the host cursor this
  // frame (reset before the passes).
  UiCursorWishes ui_cursor_wishes;

  std::optional<OsdMessage> osd;
  std::array<float, 2> drawable_size{};  // main window, pixels, read each frame

  FrameBuffer frame_buffer = new_frame_buffer();
  Instant frame_deadline{};
  SpeedStats stats;
};

// Any of the quick command bar, the configuration panel or the virtual
// keyboard is open.
bool any_panel_open(const AppState& state);

// Whether the main window's user-interface pass runs this frame: a panel is
// open, the on-screen message is live or the disk dot is due.
bool main_ui_pass_due(const AppState& state, Instant now);

// A key press that is not a function key reaches the CPC only from the main
// window and only while neither the quick command bar nor the configuration
// panel has the keyboard (the virtual keyboard does not block it).
bool key_press_reaches_machine(const AppState& state, bool from_main_window);

}  // namespace corvina
