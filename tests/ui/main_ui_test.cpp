#include "corvina/ui/main_ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/machine/machine.h"
#include "corvina/ui/ui_colours.h"
#include "corvina/ui/ui_scale.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

// The main loop's state that one pass reads and writes.
struct LoopState {
  bool quick_command_open = false;
  ConsoleInput quick_command_input;
  CommandChannel channel = new_command_channel();
  std::vector<std::string> console_history;
  std::array<float, 2> drawable_size{800.0f, 600.0f};
  bool config_panel_open = false;
  ConfigPanelState config_panel;
  Machine machine = build_machine_from_config(Config{});
  CrtSettings ui_crt_settings;
  float keyboard_size = 0.33f;
  uint64_t config_layout_counter = 0;
  ZoomLevel zoom = ZoomLevel::X2;
  bool disk_indicator_enabled = true;
  std::optional<ZoomLevel> pending_zoom;
  std::optional<CrtSettings> pending_crt_settings;
  std::optional<float> pending_keyboard_size;
  bool virtual_keyboard_open = false;
  std::optional<VirtualKeySet> reported_virtual_keys;
  KeyboardPanelState keyboard_panel;
  uint64_t keyboard_layout_counter = 0;
  std::optional<OsdMessage> osd;
  bool disk_dot_due = false;
  Instant now = MonotonicClock::now();

  MainUiContext context() {
    return MainUiContext{quick_command_open,     quick_command_input,   channel.sender,
                         console_history,        drawable_size,         config_panel_open,
                         config_panel,           machine,               ui_crt_settings,
                         keyboard_size,          config_layout_counter, zoom,
                         disk_indicator_enabled, pending_zoom,          pending_crt_settings,
                         pending_keyboard_size,  virtual_keyboard_open, reported_virtual_keys,
                         keyboard_panel,         keyboard_layout_counter, osd,
                         disk_dot_due,           now,                   {}};
  }
};

class MainUiTest : public ::testing::Test {
 protected:
  ImDrawData* pass() {
    // As the main loop does before every pass.
    state.pending_zoom.reset();
    state.pending_crt_settings.reset();
    state.pending_keyboard_size.reset();
    state.reported_virtual_keys.reset();
    MainUiContext context = state.context();
    return ui.frame([&] { draw_main_ui(context); });
  }
  ImGuiWindow* window_named(const std::string& part) {
    for (ImGuiWindow* window : ui.context()->Windows) {
      if (window->Active && std::string(window->Name).find(part) != std::string::npos) {
        return window;
      }
    }
    return nullptr;
  }

  test::HeadlessUi ui{ImVec2(800, 600)};
  LoopState state;
};

TEST_F(MainUiTest, NothingOpenDrawsNothingAndHandsNothingBack) {
  ImDrawData* data = pass();
  EXPECT_EQ(data->TotalVtxCount, 0);
  EXPECT_FALSE(state.pending_zoom || state.pending_crt_settings || state.pending_keyboard_size ||
               state.reported_virtual_keys);
}

TEST_F(MainUiTest, QuickCommandBarHeightFollowsTheHistory) {
  state.quick_command_open = true;
  pass();
  EXPECT_NEAR(test::colour_bounds(pass(), kOverlayPanelFill).min.y, 600 - 34, test::kUiSlack);
  state.console_history = {"Unknown command"};
  ImDrawData* data = pass();
  EXPECT_NEAR(test::colour_bounds(data, kOverlayPanelFill).min.y, 600 - 56, test::kUiSlack);
  EXPECT_TRUE(test::drew_colour(data, kLastLineText));
}

TEST_F(MainUiTest, ConfigurationWindowHandsBackItsCopiesEveryFrame) {
  state.config_panel_open = true;
  state.ui_crt_settings.mask_strength = 0.5f;
  state.keyboard_size = 0.4f;
  pass();
  pass();
  EXPECT_EQ(state.pending_crt_settings, state.ui_crt_settings);
  EXPECT_EQ(state.pending_keyboard_size, 0.4f);
  EXPECT_FALSE(state.pending_zoom.has_value());
  ImGuiWindow* window = window_named("###config_panel_window");
  ASSERT_NE(window, nullptr);
  EXPECT_NEAR(window->Pos.x, 8.0f, test::kUiSlack);
  EXPECT_NEAR(window->Pos.y, 8.0f, test::kUiSlack);
  EXPECT_NEAR(window->Size.x, 420.0f, test::kUiSlack);
}

TEST_F(MainUiTest, ANewLayoutCounterPutsTheWindowBackAtItsDefaults) {
  state.config_panel_open = true;
  pass();
  pass();
  ImGui::SetCurrentContext(ui.context());
  ImGui::SetWindowPos("Configuration###config_panel_window", ImVec2(300, 200));
  pass();
  EXPECT_NEAR(window_named("###config_panel_window")->Pos.x, 300.0f, test::kUiSlack);
  state.config_layout_counter = 1;
  state.drawable_size = {6000.0f, 3000.0f};  // also a larger scale
  ui.set_display_size(ImVec2(6000, 3000));
  pass();
  pass();
  ImGuiWindow* window = window_named("###config_panel_window");
  ASSERT_NE(window, nullptr);
  EXPECT_NEAR(window->Pos.x, 8.0f, test::kUiSlack);
  // ImGui keeps window sizes in whole pixels (rounded down).
  EXPECT_NEAR(window->Size.x, 420.0f * ui_scale(6000.0f), 1.0f + test::kUiSlack);
}

// The configuration window takes its contents' height in every frame: what
// a tab shows after the window opened is in view without scrolling, and a
// window with less room than that stays inside the main window and scrolls.
TEST_F(MainUiTest, ConfigurationWindowFitsWhatItsTabShowsInEveryFrame) {
  struct Case {
    const char* name;
    ImVec2 display;
    ConfigTab first_tab;
    std::function<void(LoopState&)> change;  // after the window has opened
    bool room;                                // the contents fit in the main window
    bool failure_text = false;                // the red failure text is drawn
  };
  const Case cases[] = {
      {"the installer's failure", {800, 600}, ConfigTab::Roms,
       [](LoopState& s) {
         s.config_panel.roms.installer_status.value = InstallerStatus::Failed{
             "Download failed (https://example.invalid/cpc/rom-archive.zip): Could not resolve host: "
             "example.invalid"};
       },
       true, true},
      {"drive B enabled", {800, 600}, ConfigTab::General,
       [](LoopState& s) { s.machine.fdc.with([](Fdc& fdc) { fdc.drive_b_enabled = 1; }); }, true},
      {"Help after a shorter tab", {800, 600}, ConfigTab::Roms,
       [](LoopState& s) { s.config_panel.selected_tab = ConfigTab::Help; }, true},
      {"Help in a low main window", {800, 380}, ConfigTab::Roms,
       [](LoopState& s) { s.config_panel.selected_tab = ConfigTab::Help; }, true},
      {"General in a low main window", {800, 300}, ConfigTab::CrtShader,
       [](LoopState& s) { s.config_panel.selected_tab = ConfigTab::General; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the heap: a temporary of this size on the stack makes GCC 12
    // warn of uninitialised strings that are not.
    state = std::move(*std::make_unique<LoopState>());
    state.drawable_size = {c.display.x, c.display.y};
    ui.set_display_size(c.display);
    state.config_panel_open = true;
    state.config_layout_counter = 100 + static_cast<uint64_t>(&c - cases);  // a fresh window each case
    state.config_panel.selected_tab = c.first_tab;
    for (int i = 0; i < 3; ++i) pass();
    c.change(state);
    ImDrawData* data = nullptr;
    for (int i = 0; i < 3; ++i) data = pass();
    ImGuiWindow* window = window_named("###config_panel_window");
    ASSERT_NE(window, nullptr);
    EXPECT_NEAR(window->Size.x, 420.0f, test::kUiSlack) << "the width is not fitted";
    EXPECT_LE(window->Pos.y + window->Size.y, c.display.y - 8.0f + 0.5f + test::kUiSlack)
        << "the bottom is off the main window";
    if (c.room) {
      EXPECT_FALSE(window->ScrollbarY) << "the window scrolls although it fits";
      EXPECT_EQ(window->ScrollMax.y, 0.0f);
    } else {
      EXPECT_TRUE(window->ScrollbarY) << "what does not fit cannot be scrolled to";
    }
    if (c.failure_text) {
      const test::VertexBounds red = test::colour_bounds(data, kFailureText);
      ASSERT_GT(red.count, 0);
      EXPECT_LE(red.max.y, window->Pos.y + window->Size.y + test::kUiSlack)
          << "the failure text is below the window's edge";
      EXPECT_LE(red.max.x, window->Pos.x + window->Size.x + test::kUiSlack)
          << "the failure text is cut at the window's edge";
    }
  }
}

// The main loop moves the counters on every resize of the main window while
// a panel is open: the panels are placed afresh each time, but stay one
// ImGui window each (ImGui never forgets a window it has seen, so a new
// identity per counter value grew the process by megabytes a second while a
// window edge was dragged).
TEST_F(MainUiTest, ResizesPlaceThePanelsAfreshWithoutNewWindows) {
  // A picture (never drawn here), so the keyboard window's height follows
  // its width as in the program.
  state.keyboard_panel.texture = reinterpret_cast<ImTextureID>(uintptr_t{1});
  state.config_panel_open = true;
  state.virtual_keyboard_open = true;
  pass();
  pass();
  const int windows = ui.context()->Windows.Size;
  for (int resize = 0; resize < 200; ++resize) {
    ++state.config_layout_counter;
    ++state.keyboard_layout_counter;
    const float width = 800.0f + static_cast<float>(resize % 7) * 100.0f;
    state.drawable_size = {width, 600.0f};
    ui.set_display_size(ImVec2(width, 600.0f));
    pass();
  }
  EXPECT_EQ(ui.context()->Windows.Size, windows);

  // After the last resize: 1920 x 1080, with the keyboard moved away first.
  ImGui::SetCurrentContext(ui.context());
  ImGui::SetWindowPos("Virtual keyboard###keyboard_panel_window", ImVec2(10, 10));
  pass();
  ++state.keyboard_layout_counter;
  ++state.config_layout_counter;
  state.drawable_size = {1920.0f, 1080.0f};
  ui.set_display_size(ImVec2(1920, 1080));
  pass();
  pass();
  pass();
  EXPECT_EQ(ui.context()->Windows.Size, windows);
  const ImGuiWindow* keyboard = window_named("###keyboard_panel_window");
  ASSERT_NE(keyboard, nullptr);
  EXPECT_NEAR(keyboard->Size.x, 735.25f, 1.0f + test::kUiSlack);
  EXPECT_NEAR(keyboard->Pos.x + keyboard->Size.x, 1920.0f - 8.0f, 1.0f + test::kUiSlack);
  EXPECT_NEAR(keyboard->Pos.y + keyboard->Size.y, 1080.0f - 8.0f, 1.0f + test::kUiSlack)
      << keyboard->Pos.x << "," << keyboard->Pos.y << " " << keyboard->Size.x << "x" << keyboard->Size.y;
  const ImGuiWindow* config = window_named("###config_panel_window");
  ASSERT_NE(config, nullptr);
  EXPECT_NEAR(config->Pos.x, 8.0f, test::kUiSlack);
  EXPECT_NEAR(config->Pos.y, 8.0f, test::kUiSlack);
}

// Between counter changes the user's own placement stays; a collapsed
// panel comes back expanded with the next counter, as a new window would.
TEST_F(MainUiTest, PanelStaysWhereTheUserPutItUntilTheCounterMoves) {
  state.config_panel_open = true;
  pass();
  pass();
  ImGui::SetCurrentContext(ui.context());
  ImGui::SetWindowPos("Configuration###config_panel_window", ImVec2(300, 200));
  ImGui::SetWindowCollapsed("Configuration###config_panel_window", true);
  pass();
  pass();
  ImGuiWindow* window = window_named("###config_panel_window");
  ASSERT_NE(window, nullptr);
  EXPECT_NEAR(window->Pos.x, 300.0f, test::kUiSlack);
  EXPECT_TRUE(window->Collapsed);
  // Closed and opened again (F6 moves the counter on opening).
  state.config_panel_open = false;
  pass();
  state.config_panel_open = true;
  ++state.config_layout_counter;
  pass();
  pass();
  window = window_named("###config_panel_window");
  ASSERT_NE(window, nullptr);
  EXPECT_NEAR(window->Pos.x, 8.0f, test::kUiSlack);
  EXPECT_FALSE(window->Collapsed);
}

TEST_F(MainUiTest, CloseButtonClearsTheOpenFlag) {
  state.config_panel_open = true;
  pass();
  pass();
  ImGuiWindow* window = window_named("###config_panel_window");
  ASSERT_NE(window, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float font = window->TitleBarHeight() - 2 * style.FramePadding.y;
  const ImVec2 close(window->Pos.x + window->Size.x - style.FramePadding.x - font / 2,
                     window->Pos.y + window->TitleBarHeight() / 2);
  MainUiContext context = state.context();
  ui.click(close, [&] { draw_main_ui(context); });
  EXPECT_FALSE(state.config_panel_open);
}

TEST_F(MainUiTest, VirtualKeyboardReportsOnlyWhileOpen) {
  state.keyboard_panel.latched_keys = {VIRTUAL_SHIFT};
  pass();
  EXPECT_FALSE(state.reported_virtual_keys.has_value());
  state.virtual_keyboard_open = true;
  state.drawable_size = {1920.0f, 1080.0f};
  ui.set_display_size(ImVec2(1920, 1080));
  pass();
  pass();
  ASSERT_TRUE(state.reported_virtual_keys.has_value());
  EXPECT_EQ(*state.reported_virtual_keys, VirtualKeySet{VIRTUAL_SHIFT});
  // Default width min(0.9 x 1920, 1080 x 0.33 / 0.4847307) = 735.25, not
  // scaled; bottom-right corner 8 pixels in from the window's.
  ImGuiWindow* window = window_named("###keyboard_panel_window");
  ASSERT_NE(window, nullptr);
  // ImGui keeps window sizes in whole pixels (rounded down).
  EXPECT_NEAR(window->Size.x, 735.25f, 1.0f + test::kUiSlack);
  EXPECT_NEAR(window->Pos.x + window->Size.x, 1920.0f - 8.0f, 1.0f + test::kUiSlack);
  EXPECT_NEAR(window->Pos.y + window->Size.y, 1080.0f - 8.0f, 1.0f + test::kUiSlack);
}

TEST_F(MainUiTest, MessageUntilItsExpiryThenRemoved) {
  state.osd = OsdMessage{"Controller connected: pad", state.now + std::chrono::seconds(2)};
  EXPECT_TRUE(test::drew_colour(pass(), kOverlayPanelFill));
  state.now += std::chrono::seconds(2);
  EXPECT_FALSE(test::drew_colour(pass(), kOverlayPanelFill));
  EXPECT_FALSE(state.osd.has_value());
}

TEST_F(MainUiTest, DotOnlyWhenDueAndDrawnAfterTheMessage) {
  EXPECT_FALSE(test::drew_colour(pass(), kActivityDot));
  state.disk_dot_due = true;
  state.osd = OsdMessage{"Disk A: game.dsk", state.now + std::chrono::seconds(1)};
  ImDrawData* data = pass();
  const test::VertexBounds dot = test::colour_bounds(data, kActivityDot);
  // The anti-aliased dot's opaque core is inset by half a pixel.
  EXPECT_NEAR(dot.max.x, 788.0f, 0.5f + test::kUiSlack);
  EXPECT_NEAR(dot.min.y, 12.0f, 0.5f + test::kUiSlack);
  EXPECT_TRUE(test::drew_colour(data, kOverlayPanelFill));
}

// A finished installation restarts the machine only once the configuration
// window is open: its messages are taken in the window's frames, whichever
// tab is shown.
TEST_F(MainUiTest, InstallerResultIsTakenOnlyWhileTheConfigurationWindowIsOpen) {
  state.config_panel.roms.installer_job = [](InstallerSender sender, std::stop_token) {
    (void)sender.send(InstallerMessage{InstallerMessage::Progress{"Downloading..."}});
    (void)sender.send(InstallerMessage{InstallerMessage::Done{}});
  };
  start_rom_installation(state.config_panel.roms);
  state.config_panel.roms.installer_worker.stop();  // finished: every message is waiting
  pass();
  pass();
  EXPECT_FALSE(state.channel.receiver.try_receive().has_value());
  EXPECT_EQ(state.config_panel.roms.installer_status,
            InstallerStatus{InstallerStatus::Running{}});

  state.config_panel_open = true;
  state.config_panel.selected_tab = ConfigTab::General;
  pass();
  const std::optional<ConsoleCommand> sent = state.channel.receiver.try_receive();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(*sent, (ConsoleCommand{"", CommandCode::PowerCycle, ""}));
  EXPECT_EQ(state.config_panel.roms.installer_status,
            InstallerStatus{InstallerStatus::Done{}});
  pass();
  EXPECT_FALSE(state.channel.receiver.try_receive().has_value()) << "one power cycle only";
}

}  // namespace
}  // namespace corvina
