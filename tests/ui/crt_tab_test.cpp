/*
 * Exercises the CRT shader tab of the configuration panel, drawn headless inside an ImGui window
 * named "Configuration". Each frame, draw_crt_shader_tab is handed the same ConfigPanelState and
 * CrtSettings, and it edits them in place. The tests check that the tab leaves untouched values
 * alone, how settings turn into a ten-key CrtConfig, what save_crt_settings writes and logs, and
 * that the reset button restores only the built-in values. Tests that could write to disk each run
 * inside their own TempHome.
 */
#include "corvina/panels/crt_tab.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/applog.h"
#include "config/config_load.h"
#include "support/temp_dir.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

TEST(CrtTab, AnUntouchedTabChangesNothingOverAThousandFrames) {
  test::HeadlessUi ui({800, 600});
  ConfigPanelState state;
  CrtSettings settings;
  // Values whose 2 / (2 / x) round trip is not exact in floats.
  settings.pixels_per_scanline = 0.7f;
  settings.scanline_beam = 30.0f;  // outside its slider's range
  const CrtSettings before = settings;
  ui.move_mouse(ImVec2(700, 550));  // hovering nothing
  // A thousand frames would let any rounding in a slider's value conversion build up, and the
  // exact comparison below catches even one ulp of drift.
  ui.frames(1000, [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(420, 400));
    ImGui::Begin("Configuration");
    draw_crt_shader_tab(state, settings);
    ImGui::End();
  });
  EXPECT_EQ(settings, before);
  // Drawing alone never ticks the start-up box.
  EXPECT_FALSE(state.crt_enabled_at_startup);
}

TEST(CrtTab, PalTooltipEndsWithTheDigitOne) {
  EXPECT_EQ(pal_tooltip_text(), "Theoretical value for a PAL screen: 1");
}

TEST(CrtTab, ConfigHoldsAllTenKeys) {
  CrtSettings settings;
  settings.mask_min = 0.25f;
  settings.pixels_per_scanline = 0.5f;
  // The nine fields plus the start-up flag make the ten keys. Fields the test does not set keep
  // the defaults written out at the reset test below.
  const CrtConfig crt = crt_config_from_settings(settings, true);
  EXPECT_EQ(crt.mask_cell_px, 2.0f);
  EXPECT_EQ(crt.mask_min, 0.25f);
  EXPECT_EQ(crt.mask_strength, 0.35f);
  EXPECT_EQ(crt.scanline_beam, 9.0f);
  EXPECT_EQ(crt.scanline_strength, 0.6f);
  EXPECT_EQ(crt.beam_bloom, 0.66f);
  EXPECT_EQ(crt.bright_boost, 1.6f);
  EXPECT_EQ(crt.horizontal_blur, 0.65f);
  EXPECT_EQ(crt.pixels_per_scanline, 0.5f);
  EXPECT_EQ(crt.enabled_at_startup, true);
}

TEST(CrtTab, SaveWritesTheTableAndLogsOneLine) {
  test::TempHome home(true);
  (void)take_log_messages();
  CrtSettings settings;
  settings.bright_boost = 2.25f;
  // The test home keeps this write away from the user's real config.toml.
  save_crt_settings(settings, true);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"CRT settings saved to config.toml"});
  std::ifstream file(home.config_file());
  std::stringstream text;
  text << file.rdbuf();
  for (const char* key : {"mask_cell_px", "mask_min", "mask_strength", "scanline_beam",
                          "scanline_strength", "beam_bloom", "bright_boost", "horizontal_blur",
                          "pixels_per_scanline", "enabled_at_startup"}) {
    EXPECT_NE(text.str().find(key), std::string::npos) << key << "\n" << text.str();
  }
  // Reading the saved text back checks that it parses, not only that the key names appear in it.
  const ConfigResult<Config> loaded = parse_config_text(text.str());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value().crt.bright_boost, 2.25f);
  EXPECT_EQ(loaded.value().crt.enabled_at_startup, true);
}

TEST(CrtTab, AFailedSaveIsOneLogLine) {
  test::TempHome home(true);
  // config.toml is a folder: nothing can be written there.
  std::filesystem::create_directories(home.config_file());
  (void)take_log_messages();
  save_crt_settings(CrtSettings{}, false);
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Could not save CRT settings: ")) << log[0];
}

std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  // Binary mode keeps the CRLF line ends in the bytes, so the comparison below sees any rewrite. A
  // file that cannot be opened gives nullopt, which stands for "no file".
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct ResetCase {
  const char* name;
  bool enabled_at_startup;                // the box before and after the click
  std::optional<std::string> old_config;  // config.toml before the click; nothing: no file
};

// "Reset to defaults" is clicked as a user clicks it: the nine built-in
// values come back, live in the copy, and that is all. The box keeps its
// state and the configuration file is neither created nor touched.
TEST(CrtTab, ResetToDefaultsRestoresTheBuiltInValuesOnlyAndSavesNothing) {
  // The box state in each case is the opposite of, or unrelated to, the flag in the file. A reset
  // that reloaded or rewrote the file would therefore show up either in the box or in the file's
  // bytes.
  const ResetCase cases[] = {
      {"box unticked, no file", false, std::nullopt},
      {"box ticked, no file", true, std::nullopt},
      {"box ticked, a file with another crt table", true,
       std::string("# my settings\r\n[drives]\r\ndrive_b = true\r\n\r\n[debugger]\r\nkeyboard = false\r\n"
                   "[crt]\r\nmask_cell_px = 3.5\r\nenabled_at_startup = false\r\n")},
      {"box unticked, a file saying the shader starts on", false,
       std::string("[drives]\ndrive_b = false\n[crt]\nbright_boost = 2.0\nenabled_at_startup = true\n")},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home(true);
    if (c.old_config) {
      std::filesystem::create_directories(home.config_file().parent_path());
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before the first frame.
      std::ofstream(home.config_file(), std::ios::binary) << *c.old_config;
    }
    test::HeadlessUi ui({800, 600});
    ConfigPanelState state;
    state.crt_enabled_at_startup = c.enabled_at_startup;
    // Every value differs from its default, so a field the reset misses fails the comparison after
    // the click.
    CrtSettings settings{1.5f, 0.1f, 0.9f, 20.0f, 0.05f, 0.2f, 2.4f, 0.0f, 0.5f};
    const auto draw = [&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(600, 400));
      ImGui::Begin("Configuration");
      draw_crt_shader_tab(state, settings);
      ImGui::End();
    };
    // Three frames let the window settle its layout before its ID and the button's place are
    // looked up.
    ui.frames(3, draw);
    ImGuiWindow* window = ImGui::FindWindowByName("Configuration");
    ASSERT_NE(window, nullptr);
    // The button is drawn straight in the window, so its ID is its label hashed with the window's
    // ID as seed.
    const ImGuiID reset = ImHashStr("Reset to defaults", 0, window->ID);
    // Hovering clicks nothing; the pointer is swept until it is over the button.
    std::optional<ImVec2> over;
    // The pointer moves 10 pixels across and 6 down, stopping at the first point where the button
    // is hovered.
    for (float y = 2.0f; y < 400.0f && !over; y += 6.0f) {
      for (float x = 2.0f; x < 600.0f && !over; x += 10.0f) {
        ui.move_mouse(ImVec2(x, y));
        ui.frame(draw);
        if (GImGui->HoveredId == reset) over = ImVec2(x, y);
      }
    }
    ASSERT_TRUE(over.has_value()) << "the button is not on screen";
    // Hovering during the sweep must not have changed any value.
    ASSERT_EQ(settings, (CrtSettings{1.5f, 0.1f, 0.9f, 20.0f, 0.05f, 0.2f, 2.4f, 0.0f, 0.5f}));
    (void)take_log_messages();

    ui.click(*over, draw);
    // One more frame lets anything the click triggered finish before the checks.
    ui.frame(draw);

    // The built-in values, written out rather than taken from CrtSettings{}.
    EXPECT_EQ(settings, (CrtSettings{2.0f, 0.6f, 0.35f, 9.0f, 0.6f, 0.66f, 1.6f, 0.65f, 2.0f}));
    EXPECT_EQ(state.crt_enabled_at_startup, c.enabled_at_startup);
    EXPECT_EQ(take_log_messages(), std::vector<std::string>{});
    if (c.old_config) {
      EXPECT_EQ(file_bytes(home.config_file()), c.old_config);
    } else {
      // With no file to begin with, not even the config directory may appear.
      EXPECT_FALSE(std::filesystem::exists(home.home() / ".config"));
    }
  }
}

}  // namespace
}  // namespace corvina
