/*
 * Checks the scale derived from the drawable width and the helpers that apply it. Margins and
 * radii are scaled, rounded and kept within fixed ranges. Only a style's text spacing is scaled. A
 * scope scales text and style, then restores them when it ends.
 */
#include "corvina/ui/ui_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

TEST(UiScale, FromDrawableWidth) {
  struct Case {
    float width;
    float scale;
  };
  // Widths up to 2844 give 1, and the scale stops at 2.5. In between, the cases rise by a third
  // per 1000 pixels (3844.4443 gives 4/3, 5844.4443 gives 2, 7344.4443 gives 2.5). NaN gives 1.
  // The 2e-4 tolerance lets 5844, slightly short, count as 2.
  const Case cases[] = {
      {0.0f, 1.0f},        {800.0f, 1.0f},    {2844.0f, 1.0f}, {3844.4443f, 4.0f / 3.0f},
      {5844.0f, 2.0f},     {5844.4443f, 2.0f}, {7344.4443f, 2.5f}, {20000.0f, 2.5f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_NEAR(ui_scale(c.width), c.scale, 2e-4f);
  }
}

TEST(UiScale, MarginsAndRadiiRoundHalvesAwayFromZeroAndClamp) {
  // Margins round halves away from zero and are clamped to -128 to 127, so 100 × 2.5 = 250 gives
  // 127 and -250 gives -128.
  EXPECT_EQ(scaled_margin(6.0f, 1.25f), 8.0f);    // 7.5
  EXPECT_EQ(scaled_margin(-6.0f, 1.25f), -8.0f);  // -7.5
  EXPECT_EQ(scaled_margin(14.0f, 2.5f), 35.0f);
  EXPECT_EQ(scaled_margin(100.0f, 2.5f), 127.0f);
  EXPECT_EQ(scaled_margin(-100.0f, 2.5f), -128.0f);
  // Radii are clamped to 0 to 255, so -2 gives 0 and 200 × 2 = 400 gives 255.
  EXPECT_EQ(scaled_radius(2.0f, 1.25f), 3.0f);    // 2.5
  EXPECT_EQ(scaled_radius(-2.0f, 1.0f), 0.0f);
  EXPECT_EQ(scaled_radius(200.0f, 2.0f), 255.0f);
}

TEST(UiScale, ScaleStyleMultipliesTextSpacingOnly) {
  ImGuiStyle style;
  const ImGuiStyle scaled = scale_style(style, 2.0f);
  EXPECT_FLOAT_EQ(scaled.ItemSpacing.x, style.ItemSpacing.x * 2);
  EXPECT_FLOAT_EQ(scaled.ItemSpacing.y, style.ItemSpacing.y * 2);
  EXPECT_FLOAT_EQ(scaled.FramePadding.y, style.FramePadding.y * 2);
  EXPECT_FLOAT_EQ(scaled.ItemInnerSpacing.x, style.ItemInnerSpacing.x * 2);
  EXPECT_FLOAT_EQ(scaled.IndentSpacing, style.IndentSpacing * 2);
  EXPECT_FLOAT_EQ(scaled.GrabMinSize, style.GrabMinSize * 2);
  // Left alone: window margins, scroll bars, rounding.
  EXPECT_FLOAT_EQ(scaled.WindowPadding.x, style.WindowPadding.x);
  EXPECT_FLOAT_EQ(scaled.ScrollbarSize, style.ScrollbarSize);
  EXPECT_FLOAT_EQ(scaled.WindowRounding, style.WindowRounding);
}

TEST(UiScale, ScopedScaleGrowsTextAndRestoresTheStyle) {
  test::HeadlessUi ui;
  // Copied outside the frame, before any scope changes the style.
  const ImGuiStyle before = ImGui::GetStyle();
  float plain = 0.0f;
  float doubled = 0.0f;
  ui.frame([&] {
    ImGui::Begin("plain");
    plain = ImGui::CalcTextSize("abc").y;
    ImGui::End();
    ImGui::Begin("scaled");
    {
      ScopedUiScale scale(2.0f);
      doubled = ImGui::CalcTextSize("abc").y;
      EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, before.ItemSpacing.y * 2);
    }
    // Once the scope has closed, the style is back to its earlier values within the same frame.
    EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.y, before.ItemSpacing.y);
    ImGui::End();
  });
  // Text height doubles exactly at scale 2.
  EXPECT_FLOAT_EQ(doubled, 2 * plain);
}

}  // namespace
}  // namespace corvina
