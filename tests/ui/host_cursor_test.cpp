// The host cursor's shape: each window's user-interface pass leaves what its
// ImGui context asks for, and the main loop takes the wish of the window
// under the pointer (the text cursor over an input field, an arrow over the
// picture).
#include "corvina/app/host_cursor.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>

#include "core/machine/machine.h"
#include "corvina/app/app_state.h"
#include "corvina/app/ui_hooks.h"
#include "gpu/frame_renderer.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

TEST(HostCursor, TheWindowUnderThePointerChoosesTheShape) {
  const UiCursorWishes wishes{ImGuiMouseCursor_TextInput, ImGuiMouseCursor_ResizeNWSE, ImGuiMouseCursor_Hand};
  struct Case {
    PointerWindow pointer;
    UiCursorWishes wishes;
    ImGuiMouseCursor shape;
  };
  const Case cases[] = {
      {PointerWindow::Main, wishes, ImGuiMouseCursor_TextInput},
      {PointerWindow::Status, wishes, ImGuiMouseCursor_ResizeNWSE},
      {PointerWindow::Console, wishes, ImGuiMouseCursor_Hand},
      {PointerWindow::None, wishes, ImGuiMouseCursor_Arrow},
      {PointerWindow::Main, UiCursorWishes{}, ImGuiMouseCursor_Arrow},
      // Hiding is the main loop's rule, not a context's.
      {PointerWindow::Main, UiCursorWishes{ImGuiMouseCursor_None}, ImGuiMouseCursor_Arrow},
      {PointerWindow::Console, UiCursorWishes{0, 0, ImGuiMouseCursor_COUNT}, ImGuiMouseCursor_Arrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pointer));
    EXPECT_EQ(host_cursor_shape(c.pointer, c.wishes), c.shape);
  }
}

// The quick command bar's field asks for the text cursor while the pointer
// is over it, in the pass the main loop runs.
TEST(HostCursor, TheMainPassLeavesItsWish) {
  test::HeadlessUi ui({800, 600});
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  state.quick_command_open = true;
  state.drawable_size = {800.0f, 600.0f};
  FrameRenderer renderer;
  const auto pass = [&] {
    state.ui_cursor_wishes = UiCursorWishes{};
    const UiCallback callback = main_window_ui(state, renderer, MonotonicClock::now());
    ui.frame([&] { callback(ui.context()); });
  };
  ui.move_mouse(ImVec2(400, 585));  // over the field, at the bottom edge
  pass();
  pass();
  EXPECT_EQ(state.ui_cursor_wishes.main, ImGuiMouseCursor_TextInput);
  ui.move_mouse(ImVec2(400, 200));  // over the picture
  pass();
  EXPECT_EQ(state.ui_cursor_wishes.main, ImGuiMouseCursor_Arrow);
}

TEST(HostCursor, TheConsoleWindowsPassLeavesItsWish) {
  test::HeadlessUi ui({900, 700});
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  const auto pass = [&] {
    state.ui_cursor_wishes = UiCursorWishes{};
    const UiCallback callback = console_window_ui(state);
    ui.frame([&] { callback(ui.context()); });
  };
  ui.move_mouse(ImVec2(450, 685));  // the input row at the bottom
  pass();
  pass();
  EXPECT_EQ(state.ui_cursor_wishes.console, ImGuiMouseCursor_TextInput);
  EXPECT_EQ(state.ui_cursor_wishes.main, ImGuiMouseCursor_Arrow);
}

}  // namespace
}  // namespace corvina
