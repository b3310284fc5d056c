#include "corvina/app/ui_hooks.h"

#include "corvina/ui/ui_fonts.h"

namespace corvina {

// Until the user-interface code is wired in, the main window shows the
// picture alone and the two extra windows show a cleared background.
UiCallback main_window_ui(AppState& /*state*/, Instant /*now*/) { return {}; }

UiCallback status_window_ui(AppState& /*state*/) { return {}; }

UiCallback console_window_ui(AppState& /*state*/) { return {}; }

UiFontSetup ui_font_setup() { return configure_ui_io; }

}  // namespace corvina
