// Where the main loop meets the user-interface code: the main window's
// overlay pass (draw_main_ui over the loop's state: panels, quick command
// bar, on-screen message, disk dot), the views of the status and console
// windows, and the fonts every renderer's context loads. The loop calls these
// and nothing else of the user interface.
#pragma once

#include "corvina/app/app_state.h"
#include "gpu/frame_renderer.h"
#include "gpu/ui_callback.h"

namespace corvina {

// The overlay pass for this frame. The loop asks for it only in frames in
// which it is due (main_ui_pass_due); the callable may change the state's
// open flags, panel states and history, and hands its other wishes back
// through the pending fields and reported_virtual_keys. Each of the three
// passes leaves its wish for the host cursor in ui_cursor_wishes.
// `renderer` paints the pass and takes the keyboard picture's texture.
UiCallback main_window_ui(AppState& state, FrameRenderer& renderer, Instant now);

// The status window's view (registers and hardware report, built afresh each
// frame) and the console window's view (history, input line, command sender).
UiCallback status_window_ui(AppState& state);
UiCallback console_window_ui(AppState& state);

// Fonts for the renderers' user-interface contexts.
UiFontSetup ui_font_setup();

}  // namespace corvina
