#include "corvina/panels/crt_tab.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/config_load.h"
#include "core/applog.h"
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
  ui.frames(1000, [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(420, 400));
    ImGui::Begin("Configuration");
    draw_crt_shader_tab(state, settings);
    ImGui::End();
  });
  EXPECT_EQ(settings, before);
  EXPECT_FALSE(state.crt_enabled_at_startup);
}

TEST(CrtTab, PalTooltipEndsWithTheDigitOne) {
  EXPECT_EQ(pal_tooltip_text(), "Theoretical value for a PAL screen: 1");
}

TEST(CrtTab, ConfigHoldsAllTenKeys) {
  CrtSettings settings;
  settings.mask_min = 0.25f;
  settings.pixels_per_scanline = 0.5f;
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

}  // namespace
}  // namespace corvina
