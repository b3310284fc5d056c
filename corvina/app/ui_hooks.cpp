/*
 * Builds the per-frame drawing callbacks for the main, status and console windows. Each callback
 * holds references to the loop's AppState, so the state must outlive the renderer's use of it. The
 * main and console passes lend their input line to the drawing code through BorrowedInput. After
 * drawing, each pass stores ImGui's requested mouse cursor in its own slot of ui_cursor_wishes.
 */
#include "corvina/app/ui_hooks.h"

#include <imgui.h>

#include <utility>

#include "core/debugger/hardware_report.h"
#include "core/machine/status.h"
#include "corvina/ui/main_ui.h"
#include "corvina/ui/ui_fonts.h"
#include "corvina/ui/window_views.h"

namespace corvina {
namespace {

// The loop keeps each input line as its text and focus flag; the drawing
// code works on one ConsoleInput. Moved in for one pass and back after it.
class BorrowedInput {
 public:
  // Moves the text out and copies the focus flag. The destructor writes both back, so any edits or
  // focus change made during the pass land in the state when the callback returns.
  BorrowedInput(std::string& text, bool& focus)
      : text_(text), focus_(focus), input_{std::move(text), focus} {}
  BorrowedInput(const BorrowedInput&) = delete;
  BorrowedInput& operator=(const BorrowedInput&) = delete;
  ~BorrowedInput() {
    text_ = std::move(input_.text);
    focus_ = input_.focus_requested;
  }
  ConsoleInput& input() { return input_; }

 private:
  std::string& text_;
  bool& focus_;
  ConsoleInput input_;
};

}  // namespace

UiCallback main_window_ui(AppState& state, FrameRenderer& renderer, Instant now) {
  // now is captured by value, so the pass sees this frame's time; state and renderer are captured
  // by reference and must live until the renderer runs the callback.
  return [&state, &renderer, now](ImGuiContext*) {
    // Declared before context, which refers to quick.input(), so the text is written back only
    // after context is gone.
    BorrowedInput quick(state.quick_command_input, state.quick_command_focus_request);
    MainUiContext context{
        state.quick_command_open,
        quick.input(),
        state.command_sender,
        state.console_history,
        state.drawable_size,
        state.config_panel_open,
        state.config_panel,
        state.machine,
        state.ui_crt_settings,
        state.keyboard_size,
        state.config_layout_counter,
        state.zoom,
        state.disk_indicator_enabled,
        state.pending_zoom,
        state.pending_crt_settings,
        state.pending_keyboard_size,
        state.virtual_keyboard_open,
        state.reported_virtual_keys,
        state.keyboard_panel,
        state.keyboard_layout_counter,
        state.osd,
        state.disk_dot_due,
        now,
        [&renderer](const RgbaImage& picture) {
          return upload_ui_texture(renderer, static_cast<int>(picture.width),
                                   static_cast<int>(picture.height), picture.pixels);
        },
        state.file_dialog.get(),
    };
    draw_main_ui(context);
    // Read after draw_main_ui, so it is the cursor the widgets asked for in this pass.
    state.ui_cursor_wishes.main = ImGui::GetMouseCursor();
  };
}

UiCallback status_window_ui(AppState& state) {
  // Built afresh each frame in which the window is shown.
  std::string registers = format_registers(state.machine);
  std::string hardware =
      hardware_status_report(state.machine, state.machine.config.debugger.keyboard ? 1 : 0);
  // The texts are moved into the callback, so the view shows the snapshot taken when the callback
  // was built.
  return [&state, registers = std::move(registers), hardware = std::move(hardware)](ImGuiContext*) {
    status_view(registers, hardware);
    state.ui_cursor_wishes.status = ImGui::GetMouseCursor();
  };
}

UiCallback console_window_ui(AppState& state) {
  return [&state](ImGuiContext*) {
    BorrowedInput input(state.console_input, state.console_focus_request);
    console_view(state.console_history, input.input(), state.command_sender);
    state.ui_cursor_wishes.console = ImGui::GetMouseCursor();
  };
}

UiFontSetup ui_font_setup() { return configure_ui_io; }

}  // namespace corvina
