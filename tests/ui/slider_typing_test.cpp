// Values typed into the configuration window's sliders (Ctrl+click, type,
// Enter), as a user types them: whatever is typed, the setting stays inside
// the slider's range and finite, and what "Save as defaults" and "Save"
// write loads back as the value in force.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "config/config_load.h"
#include "base/applog.h"
#include "corvina/panels/clamped_slider.h"
#include "corvina/panels/crt_tab.h"
#include "corvina/panels/general_tab.h"
#include "config_window_inputs.h"
#include "support/temp_dir.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

// The test drives the window by this name, so the item IDs below are hashed under its ID. The
// height bounds the pointer's search.
constexpr const char* SLIDER_TEST_WINDOW = "Configuration";
constexpr float SLIDER_TEST_WIDTH = 420.0f;
constexpr float SLIDER_TEST_HEIGHT = 760.0f;

class SliderTyping : public ::testing::Test, protected test::ConfigWindowInputs {
 protected:
  // Draws at the top-left corner with a fixed size, so slider positions are the same from one test
  // to the next.
  void draw() { ConfigWindowInputs::draw(ImVec2(0, 0), ImVec2(SLIDER_TEST_WIDTH, SLIDER_TEST_HEIGHT)); }

  // Rebuilds the ID ImGui gives a label at the window's top level by hashing the label with the
  // window ID as seed. It gives 0 while the window does not exist.
  static ImGuiID item_id(const char* label) {
    ImGuiWindow* window = ImGui::FindWindowByName(SLIDER_TEST_WINDOW);
    return window == nullptr ? 0 : ImHashStr(label, 0, window->ID);
  }

  // A point over the slider: the pointer goes down a column near the
  // window's left edge, where every slider of both tabs begins.
  std::optional<ImVec2> find_slider(const char* label) {
    // Three frames run first, so the window exists and its layout is in place before hovering is
    // tested.
    ui.frames(3, [&] { draw(); });
    const ImGuiID id = item_id(label);
    // Steps down 2 pixels at a time from y = 30 to 758, one frame per step so HoveredId follows
    // the pointer. Returns the first point over the slider, or nothing after about 365 frames.
    for (float y = 30.0f; y < SLIDER_TEST_HEIGHT; y += 2.0f) {
      ui.move_mouse(ImVec2(40.0f, y));
      ui.frame([&] { draw(); });
      if (GImGui->HoveredId == id) return ImVec2(40.0f, y);
    }
    return std::nullopt;
  }

  // Ctrl+click opens the slider's text field with its value selected; the
  // typed text replaces it and Enter applies it.
  void type_into(ImVec2 at, const std::string& text) {
    // Ctrl is held only for the click that opens the text field, and is released before any text
    // is typed.
    ui.set_modifiers(true, false, false);
    ui.click(at, [&] { draw(); });
    ui.set_modifiers(false, false, false);
    ui.frame([&] { draw(); });
    // Typing gets a frame of its own between the click and Enter, so each input is taken in a
    // separate frame.
    ui.type_text(text);
    ui.frame([&] { draw(); });
    ui.tap_key(ImGuiKey_Enter);
    // Two frames run after Enter before the setting is read back by the caller.
    ui.frames(2, [&] { draw(); });
  }

  // The display is larger than the window in both directions, so the whole window is on screen.
  test::HeadlessUi ui{ImVec2(800, 800)};
};

// One typed string and the setting it should leave behind.
struct TypedCase {
  const char* typed;
  float expected;  // the size fraction, or pixels_per_scanline
};

TEST_F(SliderTyping, TheKeyboardSizeStaysInItsRangeAndSavesAsItIs) {
  // The slider reads in percent and keeps 10 to 100, while keyboard_size holds the fraction. So 40
  // gives 0.4, -50 and 0 clamp to 0.1, and 250 clamps to 1.0. nan and inf leave the 0.5 set before
  // each case.
  const TypedCase cases[] = {
      // Typed non-numbers leave the value as it was.
      {"-50", 0.1f}, {"0", 0.1f}, {"250", 1.0f}, {"nan", 0.5f}, {"inf", 0.5f}, {"40", 0.4f},
  };
  // The save below writes to home.config_file(), which each case then reads back.
  test::TempHome home(true);
  state.selected_tab = ConfigTab::General;
  const std::optional<ImVec2> slider = find_slider("##keyboard_size");
  ASSERT_TRUE(slider.has_value()) << "the keyboard size slider is not in the window";
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Reset each time, so a rejected input shows as 0.5 rather than the previous case's value.
    keyboard_size = 0.5f;
    type_into(*slider, c.typed);
    EXPECT_FLOAT_EQ(keyboard_size, c.expected);

    (void)take_log_messages();
    save_general_defaults(general_defaults(machine, zoom, dot, keyboard_size));
    EXPECT_EQ(take_log_messages(), std::vector<std::string>{"General settings saved to config.toml"});
    std::ifstream file(home.config_file());
    std::stringstream text;
    text << file.rdbuf();
    const ConfigResult<Config> loaded = parse_config_text(text.str());
    ASSERT_TRUE(loaded.ok()) << text.str();
    // The loaded value must equal the in-memory one exactly, so saving neither clamps nor rounds a
    // value already in range.
    EXPECT_EQ(loaded.value().keyboard.default_size_percent, keyboard_size) << text.str();
  }
}

// Typed 0, -0 and -50 clamp to 0.5 on the slider, giving 2 / 0.5 = 4. Typed 1e30 clamps to 4,
// giving 0.5, and typed 0.5 gives 4.
TEST_F(SliderTyping, TheScanlineRatioNeverGivesAnInvalidSettingAndSavesAsItIs) {
  // The slider shows 2 / pixels_per_scanline, between 0.5 and 4.
  const TypedCase cases[] = {
      {"0", 4.0f}, {"-50", 4.0f}, {"-0", 4.0f}, {"1e30", 0.5f}, {"nan", 2.0f}, {"inf", 2.0f}, {"0.5", 4.0f},
  };
  test::TempHome home(true);
  state.selected_tab = ConfigTab::CrtShader;
  const std::optional<ImVec2> slider = find_slider("Real scanlines per CPC pixel row");
  ASSERT_TRUE(slider.has_value()) << "the scanline slider is not in the window";
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Reset each case, so nan and inf, which are rejected, show as 2.0.
    crt.pixels_per_scanline = 2.0f;
    type_into(*slider, c.typed);
    EXPECT_FLOAT_EQ(crt.pixels_per_scanline, c.expected);

    (void)take_log_messages();
    // Exactly one log line is expected from this save.
    save_crt_settings(crt, false);
    EXPECT_EQ(take_log_messages(), std::vector<std::string>{"CRT settings saved to config.toml"});
    std::ifstream file(home.config_file());
    std::stringstream text;
    text << file.rdbuf();
    const ConfigResult<Config> loaded = parse_config_text(text.str());
    ASSERT_TRUE(loaded.ok()) << text.str();
    EXPECT_EQ(loaded.value().crt.pixels_per_scanline, crt.pixels_per_scanline) << text.str();
  }
}

// field points at the CrtSettings member the labelled slider edits, so one loop covers every
// slider. min and max are that slider's range.
struct CrtSliderCase {
  const char* label;
  float CrtSettings::*field;
  float min;
  float max;
};

TEST_F(SliderTyping, EveryCrtSliderClampsTypedValues) {
  const CrtSliderCase cases[] = {
      {"Mask cell size (px)", &CrtSettings::mask_cell_px, 0.5f, 4.0f},
      {"Mask strength", &CrtSettings::mask_strength, 0.0f, 1.0f},
      {"Mask min brightness", &CrtSettings::mask_min, 0.0f, 1.0f},
      {"Scanline beam width", &CrtSettings::scanline_beam, 1.0f, 24.0f},
      {"Scanline strength", &CrtSettings::scanline_strength, 0.0f, 1.0f},
      {"Beam bloom (bright)", &CrtSettings::beam_bloom, 0.05f, 1.0f},
      {"Brightness boost", &CrtSettings::bright_boost, 1.0f, 2.5f},
      {"Horizontal blur (px)", &CrtSettings::horizontal_blur, 0.0f, 1.0f},
  };
  state.selected_tab = ConfigTab::CrtShader;
  for (const CrtSliderCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<ImVec2> slider = find_slider(c.label);
    ASSERT_TRUE(slider.has_value()) << "not in the window";
    // Copied before typing, so the whole struct can be compared once this slider's field is put
    // back.
    const CrtSettings before = crt;
    type_into(*slider, "-50");
    EXPECT_EQ(crt.*c.field, c.min);
    type_into(*slider, "1000");
    EXPECT_EQ(crt.*c.field, c.max);
    // This follows the 1000, so an unchanged value is the maximum.
    type_into(*slider, "nan");
    EXPECT_EQ(crt.*c.field, c.max) << "a typed non-number changed the setting";
    // Puts this field back; the struct comparison then catches any typed value that reached
    // another field.
    crt.*c.field = before.*c.field;
    EXPECT_EQ(crt, before) << "another setting changed";
  }
}

TEST(SavedSettings, OnlyValuesInTheSlidersRangesAreSaved) {
  constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF = std::numeric_limits<float>::infinity();
  CrtSettings wild;
  wild.mask_cell_px = -1.0f;
  wild.mask_min = NAN_VALUE;
  wild.mask_strength = 7.0f;
  wild.scanline_beam = 30.0f;
  wild.scanline_strength = -INF;
  wild.beam_bloom = 0.0f;
  wild.bright_boost = 0.25f;
  wild.horizontal_blur = INF;
  wild.pixels_per_scanline = INF;
  // Finite values outside the range clamp to the slider's ends (-1 gives 0.5, 7 gives 1, 30 gives
  // 24, 0 gives 0.05, 0.25 gives 1). NaN and either infinity give built-in values instead: 0.6,
  // 0.6, 0.65 and 2.0.
  const CrtConfig saved = crt_config_from_settings(wild, false);
  EXPECT_EQ(saved.mask_cell_px, 0.5f);
  EXPECT_EQ(saved.mask_min, 0.6f);  // not a number: the built-in value
  EXPECT_EQ(saved.mask_strength, 1.0f);
  EXPECT_EQ(saved.scanline_beam, 24.0f);
  EXPECT_EQ(saved.scanline_strength, 0.6f);
  EXPECT_EQ(saved.beam_bloom, 0.05f);
  EXPECT_EQ(saved.bright_boost, 1.0f);
  EXPECT_EQ(saved.horizontal_blur, 0.65f);
  EXPECT_EQ(saved.pixels_per_scanline, 2.0f);
  // Values in range are saved exactly.
  CrtSettings tame;
  // Both values sit at the low end of their ranges, so the range check must keep endpoints
  // exactly.
  tame.pixels_per_scanline = 0.5f;
  tame.beam_bloom = 0.05f;
  EXPECT_EQ(crt_settings_in_range(tame), tame);

  const Machine machine = build_machine_from_config(Config{});
  const struct {
    float size;
    float saved;
  } sizes[] = {{-0.5f, 0.1f}, {0.0f, 0.1f}, {NAN_VALUE, 0.33f}, {INF, 0.33f}, {1.5f, 1.0f}, {0.42f, 0.42f}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.size);
    EXPECT_EQ(general_defaults(machine, ZoomLevel::X1, true, s.size).keyboard.default_size_percent, s.saved);
  }
}

// Arguments are value, low, high, fallback. An infinite value takes the fallback rather than the
// nearer end.
TEST(ClampToRange, NonFiniteGivesTheFallback) {
  EXPECT_EQ(clamp_to_range(5.0f, 0.0f, 1.0f, 0.5f), 1.0f);
  EXPECT_EQ(clamp_to_range(-5.0f, 0.0f, 1.0f, 0.5f), 0.0f);
  EXPECT_EQ(clamp_to_range(0.25f, 0.0f, 1.0f, 0.5f), 0.25f);
  EXPECT_EQ(clamp_to_range(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0.5f), 0.5f);
  EXPECT_EQ(clamp_to_range(-std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.5f), 0.5f);
}

}  // namespace
}  // namespace corvina
