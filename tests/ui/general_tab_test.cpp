/*
 * Tests for the configuration window's General tab and the blank-disk helper. The UI tests run
 * frames through HeadlessUi and draw the window from ConfigWindowInputs. The other tests call the
 * tab's helpers directly: percent_shown rounding, general_defaults built from a Machine and the
 * zoom, indicator and keyboard size passed in, save_general_defaults writing to the config file
 * under a TempHome, and create_blank_disk with drive B turned off. Log messages are drained before
 * each save, so the checks see only what that save logged.
 */
#include "corvina/panels/general_tab.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "config/config_load.h"
#include "base/applog.h"
#include "core/media/disk_media.h"
#include "core/machine/machine.h"
#include "corvina/panels/config_panel.h"
#include "corvina/panels/file_dialog.h"
#include "config_window_inputs.h"
#include "support/temp_dir.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

// A FileDialog that counts calls to open_file and always returns no path, so a test can see
// whether drawing tried to open a file chooser.
class NoDialog : public FileDialog {
 public:
  std::optional<std::filesystem::path> open_file(const FileDialogRequest&) override {
    ++opened;
    return std::nullopt;
  }
  int opened = 0;
};

TEST(GeneralTab, DrawingAloneSendsNothingAndChangesNothing) {
  test::HeadlessUi ui({900, 900});
  test::ConfigWindowInputs in;
  NoDialog dialog;
  in.dialog = &dialog;
  in.zoom = ZoomLevel::X2;
  // Twenty frames with no mouse or key input, so any change after this comes from drawing alone.
  ui.frames(20, [&] { in.draw(ImVec2(0, 0), ImVec2(880, 880)); });
  EXPECT_FALSE(in.channel.receiver.try_receive().has_value());
  EXPECT_FALSE(in.pending_zoom.has_value());
  // These are checked against fixed values, so drawing must leave each one as it was set up.
  EXPECT_EQ(in.keyboard_size, 0.33f);
  EXPECT_TRUE(in.dot);
  EXPECT_EQ(dialog.opened, 0);
  EXPECT_EQ(in.machine.volume, DEFAULT_VOLUME);
}

TEST(GeneralTab, PercentShownRoundsHalvesAwayFromZero) {
  // percent_shown turns a fraction into a whole percent: 0.125 gives 12.5, which must become 13,
  // not the even 12.
  EXPECT_EQ(percent_shown(0.5f), 50);
  EXPECT_EQ(percent_shown(0.125f), 13);  // 12.5
  EXPECT_EQ(percent_shown(0.0f), 0);
  EXPECT_EQ(percent_shown(1.0f), 100);
}

TEST(GeneralTab, DefaultsComeFromTheValuesInForce) {
  Config config;
  config.memory.extra_ram_banks = 4;
  Machine machine = build_machine_from_config(config);
  machine.volume = 0.25f;
  // ZoomLevel::Fullscreen must come out as the string "fullscreen", and the keyboard size must
  // stay a fraction.
  const GeneralDefaults defaults = general_defaults(machine, ZoomLevel::Fullscreen, false, 0.33f);
  EXPECT_EQ(defaults.extra_ram_banks, 4u);
  EXPECT_EQ(defaults.audio.volume, 0.25f);
  EXPECT_EQ(defaults.display.default_zoom, "fullscreen");
  EXPECT_EQ(defaults.display.show_disk_access_indicator, false);
  EXPECT_EQ(defaults.keyboard.default_size_percent, 0.33f);  // a fraction, not 33
}

TEST(GeneralTab, SaveAsDefaultsWritesTheSixTablesAndLogsOnce) {
  test::TempHome home(true);
  (void)take_log_messages();
  GeneralDefaults defaults;
  defaults.drive_b = true;
  defaults.mouse = true;
  defaults.extra_ram_banks = 8;
  defaults.audio.volume = 0.75f;
  defaults.audio.tape_amplitude = 0.2f;
  defaults.display.default_zoom = "x3";
  defaults.display.show_disk_access_indicator = false;
  defaults.keyboard.default_size_percent = 0.5f;
  // One save writes every table and logs a single line naming config.toml.
  save_general_defaults(defaults);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"General settings saved to config.toml"});
  std::ifstream file(home.config_file());
  std::stringstream text;
  text << file.rdbuf();
  // The file is read back through the normal config parser; if parsing fails, the whole text is
  // printed.
  const ConfigResult<Config> loaded = parse_config_text(text.str());
  ASSERT_TRUE(loaded.ok()) << text.str();
  EXPECT_TRUE(loaded.value().drives.drive_b);
  EXPECT_EQ(loaded.value().memory.extra_ram_banks, 8u);
  EXPECT_EQ(loaded.value().audio.volume, 0.75f);
  EXPECT_EQ(loaded.value().display.default_zoom, "x3");
  EXPECT_EQ(loaded.value().keyboard.default_size_percent, 0.5f);
  // In the order written: each table moves to the end when saved.
  const std::string body = text.str();
  // Each table is found by its header, and each find must come before the next.
  EXPECT_LT(body.find("[drives]"), body.find("[mouse]"));
  EXPECT_LT(body.find("[mouse]"), body.find("[memory]"));
  EXPECT_LT(body.find("[memory]"), body.find("[audio]"));
  EXPECT_LT(body.find("[audio]"), body.find("[display]"));
  EXPECT_LT(body.find("[display]"), body.find("[keyboard]"));
}

TEST(GeneralTab, AFailedSaveReportsTheFirstErrorOnce) {
  test::TempHome home(true);
  // A directory at the config file's path, so writing the file fails.
  std::filesystem::create_directories(home.config_file());  // not writable as a file
  (void)take_log_messages();
  save_general_defaults(GeneralDefaults{});
  const std::vector<std::string> log = take_log_messages();
  // Exactly one message, however many steps of the save fail.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Could not save general settings: ")) << log[0];
}

// The Extra RAM slider's long explanation, hovered in the window at its
// default place and width in an 800 x 600 main window: the tooltip lies
// wholly inside the main window, so none of its text is cut off.
TEST(GeneralTab, ExtraRamTooltipFitsInTheMainWindow) {
  test::HeadlessUi ui({800, 600});
  test::ConfigWindowInputs in;
  const auto draw = [&] { in.draw(ImVec2(8, 8), ImVec2(420, 0)); };
  ui.frames(3, draw);
  ImGuiWindow* window = ImGui::FindWindowByName("Configuration");
  ASSERT_NE(window, nullptr);
  // The ID ImGui gives this label, hashed with the window's ID as the seed.
  const ImGuiID slider = ImHashStr("##extra_ram_banks", 0, window->ID);
  // Each place along the slider's row where it is hovered, left to right.
  bool hovered = false;
  // Rows 3 pixels apart, top to bottom. The scan stops after the first row in which the slider is
  // hovered, and every column of that row is checked.
  for (float y = 10.0f; y < 590.0f && !hovered; y += 3.0f) {
    for (float x = 10.0f; x < 428.0f; x += 8.0f) {
      ui.move_mouse(ImVec2(x, y));
      ui.frame(draw);
      if (GImGui->HoveredId != slider) continue;
      hovered = true;
      // A second frame with the pointer still over the slider, so its tooltip window is active.
      ui.frame(draw);
      ImGuiWindow* tooltip = nullptr;
      for (ImGuiWindow* w : ui.context()->Windows) {
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip) != 0) tooltip = w;
      }
      ASSERT_NE(tooltip, nullptr) << "no tooltip at " << x << ", " << y;
      EXPECT_GE(tooltip->Pos.x, 0.0f) << x;
      EXPECT_LE(tooltip->Pos.x + tooltip->Size.x, 800.0f) << x;
      EXPECT_LE(tooltip->Pos.y + tooltip->Size.y, 600.0f) << x;
    }
  }
  EXPECT_TRUE(hovered) << "the slider is not on screen";
}

TEST(BlankDisk, DriveBDisabledIsRefusedBeforeAnythingIsWritten) {
  test::TempHome home(true);
  Machine machine = build_machine_from_config(Config{});  // drive B disabled
  const std::filesystem::path target = home.home() / "new.dsk";
  const Result<void> created = create_blank_disk(machine, target.string(), true);
  ASSERT_FALSE(created.ok());
  EXPECT_NE(created.error().message.find("Drive B is not enabled"), std::string::npos);
  // The refusal comes before any file is created at the target.
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace corvina
