// The window size setting from the configuration, the sizes it stands for,
// F4's rule, and the CRT settings taken from the configuration at start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "corvina/app/crt_config.h"
#include "corvina/app/zoom.h"

namespace corvina {
namespace {

// Parsing is exact and case-sensitive with no trimming; an absent key gives x1 silently, any
// unknown text gives x1 and one log line.
TEST(Zoom, DefaultZoomFromTheConfiguration) {
  struct Case {
    std::optional<std::string> text;
    ZoomLevel level;
    bool logged;
  };
  const std::vector<Case> cases = {
      {std::nullopt, ZoomLevel::X1, false}, {"x1", ZoomLevel::X1, false},
      {"x2", ZoomLevel::X2, false},         {"x3", ZoomLevel::X3, false},
      {"fullscreen", ZoomLevel::Fullscreen, false},
      {"X2", ZoomLevel::X1, true},          {"x4", ZoomLevel::X1, true},
      {"", ZoomLevel::X1, true},            {" x2", ZoomLevel::X1, true},
      {"Fullscreen", ZoomLevel::X1, true},
  };
  (void)take_log_messages();
  // The log was drained before the loop and each case drains it again, so every case sees only its
  // own messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(parse_default_zoom(c.text), c.level);
    const std::vector<std::string> log = take_log_messages();
    if (c.logged) {
      ASSERT_EQ(log.size(), 1u);
      // Only cases with a text are marked as logged, so dereferencing it here holds.
      EXPECT_EQ(log[0], "Config: display.default_zoom='" + *c.text +
                            "' not recognized (expected x1, x2, x3 or fullscreen), using x1.");
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

// x2 and x3 are whole multiples of the 800 x 600 frame; fullscreen has no fixed size.
TEST(Zoom, LevelsAreMultiplesOfTheFrameOrFullscreen) {
  EXPECT_EQ(zoom_window_size(ZoomLevel::X1), (WindowSize{800, 600}));
  EXPECT_EQ(zoom_window_size(ZoomLevel::X2), (WindowSize{1600, 1200}));
  EXPECT_EQ(zoom_window_size(ZoomLevel::X3), (WindowSize{2400, 1800}));
  EXPECT_EQ(zoom_window_size(ZoomLevel::Fullscreen), std::nullopt);
  // The configuration text of each level parses back to that level.
  for (const ZoomLevel level : {ZoomLevel::X1, ZoomLevel::X2, ZoomLevel::X3, ZoomLevel::Fullscreen}) {
    EXPECT_EQ(parse_default_zoom(std::string(zoom_config_text(level))), level);
  }
}

// The argument tells whether the window is fullscreen now: F4 enters fullscreen from any window
// size, and leaves it for x1.
TEST(Zoom, F4LeavesFullscreenForX1) {
  EXPECT_EQ(f4_zoom(false), ZoomLevel::Fullscreen);
  EXPECT_EQ(f4_zoom(true), ZoomLevel::X1);
}

// An empty configuration gives these slider defaults and keeps the CRT effect off at start.
TEST(CrtSettingsFromConfig, AbsentKeysTakeTheirDefaults) {
  const CrtSettings defaults = crt_settings_from_config(CrtConfig{});
  EXPECT_EQ(defaults.mask_cell_px, 2.0F);
  EXPECT_EQ(defaults.mask_min, 0.6F);
  EXPECT_EQ(defaults.mask_strength, 0.35F);
  EXPECT_EQ(defaults.scanline_beam, 9.0F);
  EXPECT_EQ(defaults.scanline_strength, 0.6F);
  EXPECT_EQ(defaults.beam_bloom, 0.66F);
  EXPECT_EQ(defaults.bright_boost, 1.6F);
  EXPECT_EQ(defaults.horizontal_blur, 0.65F);
  EXPECT_EQ(defaults.pixels_per_scanline, 2.0F);
  EXPECT_FALSE(crt_enabled_at_startup(CrtConfig{}));
}

// Every value differs from its default and from the others, so a key read into the wrong field
// shows as a mismatch.
TEST(CrtSettingsFromConfig, EachKeyLandsInItsOwnField) {
  CrtConfig crt;
  // Distinct values, each within its slider's range.
  crt.mask_cell_px = 1.5F;
  crt.mask_min = 0.2F;
  crt.mask_strength = 0.3F;
  crt.scanline_beam = 4;
  crt.scanline_strength = 0.5F;
  crt.beam_bloom = 0.6F;
  crt.bright_boost = 1.7F;
  crt.horizontal_blur = 0.8F;
  crt.pixels_per_scanline = 0.9F;
  crt.enabled_at_startup = true;
  const CrtSettings s = crt_settings_from_config(crt);
  // Comparing the fields as one vector reports all of them at once on failure; the integer 4
  // becomes 4.0F in both vectors.
  EXPECT_EQ((std::vector<float>{s.mask_cell_px, s.mask_min, s.mask_strength, s.scanline_beam, s.scanline_strength,
                                s.beam_bloom, s.bright_boost, s.horizontal_blur, s.pixels_per_scanline}),
            (std::vector<float>{1.5F, 0.2F, 0.3F, 4, 0.5F, 0.6F, 1.7F, 0.8F, 0.9F}));
  EXPECT_TRUE(crt_enabled_at_startup(crt));
  crt.enabled_at_startup = false;
  EXPECT_FALSE(crt_enabled_at_startup(crt));
}

}  // namespace
}  // namespace corvina
