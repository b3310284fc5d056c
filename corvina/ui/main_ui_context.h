// What the main window's user-interface pass receives from the main loop for
// one pass, and what it hands back. References into the loop's state,
// captured for one render_main_window call. The pass may change the open
// flags, disk_indicator_enabled, the panel states, the quick command input
// and the console history; its other wishes go only into the four pending
// fields, which the loop clears before the pass and applies after it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/command_channel.h"
#include "core/machine/machine.h"
#include "corvina/app/osd.h"
#include "corvina/app/pacing.h"
#include "corvina/app/zoom.h"
#include "corvina/panels/config_panel.h"
#include "corvina/panels/file_dialog.h"
#include "corvina/panels/keyboard_panel.h"
#include "corvina/panels/keyboard_picture.h"
#include "corvina/panels/virtual_key_set.h"
#include "corvina/ui/console_input.h"
#include "gpu/crt_params.h"

namespace corvina {

struct MainUiContext {
  bool& quick_command_open;                   // in: the bar is shown (F10)
  ConsoleInput& quick_command_input;          // in/out: text and focus request
  const CommandSender& command_sender;        // in: typed commands, panel actions
  std::vector<std::string>& console_history;  // in/out: shared with the console window
  std::array<float, 2> drawable_size;         // in: main window, pixels, this frame
  bool& config_panel_open;                    // in/out: the close button clears it
  ConfigPanelState& config_panel;             // in/out
  const Machine& machine;                     // in: for the configuration window
  CrtSettings ui_crt_settings;                // in: the renderer's settings
  float keyboard_size;                        // in: fraction of the window height
  uint64_t config_layout_counter;             // in: new value = window afresh
  ZoomLevel zoom;                             // in
  bool& disk_indicator_enabled;               // in/out: edited in place
  std::optional<ZoomLevel>& pending_zoom;                // out
  std::optional<CrtSettings>& pending_crt_settings;      // out
  std::optional<float>& pending_keyboard_size;           // out
  bool& virtual_keyboard_open;                           // in/out: close button clears it
  std::optional<VirtualKeySet>& reported_virtual_keys;   // out
  KeyboardPanelState& keyboard_panel;                    // in/out
  uint64_t keyboard_layout_counter;                      // in
  std::optional<OsdMessage>& osd;                        // in/out: removed once expired
  bool disk_dot_due;                                     // in

  // Seams of this pass, not loop state: the clock reading for the message's
  // expiry, the upload of the keyboard picture to the main window's painter
  // (empty: the keyboard window shows its failure text), the file dialog.
  Instant now;
  KeyboardTextureUpload keyboard_texture_upload;
  // The native file dialog of the configuration window (none: its
  // "Insert…" buttons do nothing).
  FileDialog* file_dialog = nullptr;
};

}  // namespace corvina
