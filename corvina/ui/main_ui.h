// The main window's user-interface pass, drawn over the emulated picture: in
// this order and each only when due, the quick command bar, the
// configuration window (after draining the installer's messages), the
// virtual keyboard window with the hand-back of the keys it holds, the
// on-screen message, and the disk-activity dot.
#pragma once

#include "corvina/ui/main_ui_context.h"
#include "gpu/ui_callback.h"

namespace corvina {

// One pass; ImGui may run it more than once per frame, so it draws the whole
// interface each time and keeps no state of its own.
void draw_main_ui(MainUiContext& context);

// The UiCallback that render_main_window runs: forwards to draw_main_ui. The
// context must outlive the render call.
UiCallback main_ui_callback(MainUiContext& context);

}  // namespace corvina
