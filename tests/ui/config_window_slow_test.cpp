// The configuration window end to end in the real program under a private
// Xvfb: F6 opens it, drive A's "Insert…" button is clicked (the file dialog
// answers through CORVINA_FILE_DIALOG_ANSWER, since GTK's own dialog cannot
// be driven reliably), F6 closes it, `cat` and Return are typed on the host
// keyboard, and the main window must then show exactly the catalogue that
// the core renders for the same disk and the same typing. The button's place
// comes from the program's own user-interface pass drawn headless at
// 800 x 600 with the program's fonts and style, not from fixed numbers.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/machine/autotype.h"
#include "core/media/disk_media.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "corvina/app/app_state.h"
#include "corvina/ui/main_ui.h"
#include "program_harness.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/ui/headless_ui.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* CONFIG_TEST_MAIN_TITLE = "Corvina - 2.1.0";

// Where an item of the configuration window reacts to the pointer.
struct ItemBox {
  int min_x = 0;
  int min_y = 0;
  int max_x = 0;
  int max_y = 0;
  int centre_x() const { return (min_x + max_x) / 2; }
  int centre_y() const { return (min_y + max_y) / 2; }
};

// Drive A's "Insert…" button as the program lays it out in the frame in
// which F6 has just opened the window in an 800 x 600 main window: the same
// pass (draw_main_ui over a fresh program state) drawn headless, and the
// pointer swept over the window until the button is hovered.
std::optional<ItemBox> drive_a_insert_button() {
  test::HeadlessUi ui({800, 600});
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  state.config_panel_open = true;
  state.config_layout_counter = 1;  // F6 opened it once
  state.drawable_size = {800.0f, 600.0f};
  ConsoleInput quick{state.quick_command_input, state.quick_command_focus_request};
  const auto draw = [&] {
    MainUiContext context{state.quick_command_open,    quick,
                          state.command_sender,        state.console_history,
                          state.drawable_size,         state.config_panel_open,
                          state.config_panel,          state.machine,
                          state.ui_crt_settings,       state.keyboard_size,
                          state.config_layout_counter, state.zoom,
                          state.disk_indicator_enabled, state.pending_zoom,
                          state.pending_crt_settings,  state.pending_keyboard_size,
                          state.virtual_keyboard_open, state.reported_virtual_keys,
                          state.keyboard_panel,        state.keyboard_layout_counter,
                          state.osd,                   state.disk_dot_due,
                          MonotonicClock::now(),       {},
                          nullptr};
    draw_main_ui(context);
  };
  ui.frames(3, draw);
  ImGuiWindow* window = nullptr;
  for (ImGuiWindow* w : ui.context()->Windows) {
    if (w->Active && std::string_view(w->Name).starts_with("Configuration###")) window = w;
  }
  if (window == nullptr) return std::nullopt;
  const ImGuiID button = ImHashStr("Insert\xE2\x80\xA6", 0, ImHashStr("Drive A", 0, window->ID));
  std::optional<ItemBox> box;
  for (int y = 10; y < 300; y += 2) {
    for (int x = 10; x < 430; x += 3) {
      ui.move_mouse(ImVec2(static_cast<float>(x), static_cast<float>(y)));
      ui.frame(draw);
      if (GImGui->HoveredId != button) continue;
      if (!box) box = ItemBox{x, y, x, y};
      box->min_x = std::min(box->min_x, x);
      box->max_x = std::max(box->max_x, x);
      box->max_y = std::max(box->max_y, y);
    }
    if (box && box->max_y < y) break;  // past the button's row
  }
  return box;
}

// A rectangle of a window picture, for "did this part change".
std::vector<uint8_t> crop(const test::WindowPicture& picture, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> part;
  for (int y = std::max(y0, 0); y < std::min(y1, picture.height); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, picture.width); ++x) {
      const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
      part.insert(part.end(), picture.rgb.begin() + static_cast<std::ptrdiff_t>(offset),
                  picture.rgb.begin() + static_cast<std::ptrdiff_t>(offset) + 3);
    }
  }
  return part;
}

TEST(ConfigWindow, DiskInsertedThroughTheWindowIsCataloguedByCat) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  CORVINA_REQUIRE_TESTDATA(os, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  CORVINA_REQUIRE_XVFB(display);
  test::TempHome home(true);
  std::filesystem::create_directories(home.rom_dir());
  std::filesystem::copy_file(os, home.rom_dir() / "OS6128-AZERTY.rom");
  std::filesystem::copy_file(amsdos, home.rom_dir() / "AMSDOS.ROM");

  // BASIC is at its prompt by the 44th frame and the picture is still from
  // then on. The disk goes in at frame 60; the typing of "cat" starts 150
  // frames later and takes about a second; the catalogue is still well
  // before frame 600.
  const test::ReferenceFrames ready = test::reference_frames(os, amsdos, nullptr, 0, std::nullopt, 60, 120);
  ASSERT_EQ(ready.hashes.size(), 1u);
  const auto insert = [&](Machine& machine) { ASSERT_TRUE(insert_disk_a(machine, disk.string()).ok()); };
  const test::ReferenceFrames catalogue =
      test::reference_frames(os, amsdos, insert, 60, parse_autotype_text("cat\n"), 550, 650);
  ASSERT_EQ(catalogue.hashes.size(), 1u) << "the catalogue is not a still picture yet";
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(os));
  ASSERT_TRUE(font.has_value());
  const std::string text = test::screen_text_block(catalogue.machine, *font);
  EXPECT_NE(text.find("Drive A: user  0"), std::string::npos) << text;
  EXPECT_NE(text.find("CPCROGUE"), std::string::npos) << text;
  EXPECT_NE(text.find("K free"), std::string::npos) << text;

  const std::optional<ItemBox> insert_button = drive_a_insert_button();
  ASSERT_TRUE(insert_button.has_value()) << "drive A's Insert button is not in the window";

  const test::ScopedEnv answer("CORVINA_FILE_DIALOG_ANSWER", disk.string());
  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  const std::optional<unsigned long> main = x.wait_for_window(CONFIG_TEST_MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  test::expect_window_shows(x, *main, ready, 120s, "Ready");

  // F6 opens the window over the picture.
  x.press_key(*main, "F6");
  ASSERT_TRUE(x.wait_until([&] { return !ready.hashes.contains(test::picture_hash(x.picture(*main).rgb)); }, 30s))
      << "F6 opened no window";
  // The drive line's label, left of the button (hovering the button does
  // not change it).
  const ItemBox& b = *insert_button;
  const auto label = [&] { return crop(x.picture(*main), 10, b.min_y, b.min_x - 2, b.max_y + 1); };
  const auto button = [&] { return crop(x.picture(*main), b.min_x, b.min_y, b.max_x + 1, b.max_y + 1); };
  // ImGui sizes a new window over its first frames: the button is where
  // the headless pass put it once the pointer over its centre lights it up.
  std::vector<uint8_t> button_before = button();
  ASSERT_TRUE(x.wait_until(
      [&] {
        std::vector<uint8_t> now = button();
        const bool still = now == button_before;
        button_before = std::move(now);
        return still;
      },
      30s));
  x.move_pointer(*main, b.centre_x(), b.centre_y());
  ASSERT_TRUE(x.wait_until([&] { return button() != button_before; }, 30s)) << "the button never lit up";
  const std::vector<uint8_t> label_before = label();
  x.click(*main, b.centre_x(), b.centre_y(), 250ms);
  // The drive line now names the disk instead of "(empty)".
  EXPECT_TRUE(x.wait_until([&] { return label() != label_before; }, 30s)) << "the drive A line did not change";

  // F6 closes it: the Ready picture again, untouched.
  x.press_key(*main, "F6");
  test::expect_window_shows(x, *main, ready, 120s, "Ready after closing the window");

  for (const char* key : {"c", "a", "t", "Return"}) x.hold_key(*main, key, 120ms);
  test::expect_window_shows(x, *main, catalogue, 120s, "cat");
  EXPECT_EQ(program.stop(SIGTERM), 0);
  EXPECT_EQ(program.error_output(), "");
}

}  // namespace
}  // namespace corvina
