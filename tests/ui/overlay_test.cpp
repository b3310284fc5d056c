/*
 * Checks the overlay layout functions against worked rectangles, then draws the message box,
 * activity dot and quick command bar panel through a headless UI. Each drawn shape is found in the
 * draw data by its colour. The geometry tests fix the numbers at scale 1 and at larger scales. The
 * drawing tests check that what is drawn lands where those functions say, allowing for
 * anti-aliasing and glyph overhang.
 */
#include "corvina/ui/overlay.h"

#include <gtest/gtest.h>

#include "corvina/ui/ui_colours.h"
#include "corvina/ui/window_views.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

// Compares the four coordinates one by one with float tolerance, so a failure names the coordinate
// that differs.
void expect_rect(const OverlayRect& rect, ImVec2 min, ImVec2 max) {
  EXPECT_FLOAT_EQ(rect.min.x, min.x);
  EXPECT_FLOAT_EQ(rect.min.y, min.y);
  EXPECT_FLOAT_EQ(rect.max.x, max.x);
  EXPECT_FLOAT_EQ(rect.max.y, max.y);
}

TEST(OverlayGeometry, QuickCommandBar) {
  struct Case {
    float width, height, scale;
    bool history_empty;
    float top, margin;
  };
  // The bar spans the full width and sits on the bottom edge. Its height is 34 with an empty
  // history and 56 otherwise, times the scale (56 × 2 = 112, 34 × 1.25 = 42.5). The margin is 6
  // scaled and rounded (6 × 1.25 = 7.5, giving 8).
  const Case cases[] = {
      {800, 600, 1.0f, true, 600 - 34, 6},
      {800, 600, 1.0f, false, 600 - 56, 6},
      {5844.4443f, 3000, 2.0f, false, 3000 - 112, 12},
      {7000, 4000, 1.25f, true, 4000 - 42.5f, 8},  // 7.5 rounds away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const QuickBarGeometry bar =
        quick_command_bar_geometry(ImVec2(c.width, c.height), c.scale, c.history_empty);
    expect_rect(bar.rect, ImVec2(0, c.top), ImVec2(c.width, c.height));
    EXPECT_FLOAT_EQ(bar.margin, c.margin);
  }
}

TEST(OverlayGeometry, DiskDotAndMessageBox) {
  // 800 pixels: 16 x 10, top-right corner 12 left of the right edge, 12 down.
  expect_rect(disk_dot_rect(ImVec2(800, 600), 1.0f), ImVec2(772, 12), ImVec2(788, 22));
  // At scale 2 every length doubles: a 32 × 20 dot, 24 from the right edge and 24 down.
  expect_rect(disk_dot_rect(ImVec2(6000, 3000), 2.0f), ImVec2(6000 - 24 - 32, 24),
              ImVec2(6000 - 24, 44));
  EXPECT_FLOAT_EQ(disk_dot_rounding(1.0f), 2.0f);
  // The rounding is 2 scaled and then rounded: 2 × 1.25 = 2.5, giving 3.
  EXPECT_FLOAT_EQ(disk_dot_rounding(1.25f), 3.0f);
  // A 100 x 16 text: 28 + 100 wide, 16 + 16 high, centred, 24 below the top.
  expect_rect(osd_box_rect(ImVec2(800, 600), 1.0f, ImVec2(100, 16)), ImVec2(400 - 64, 24),
              ImVec2(400 + 64, 24 + 32));
}

TEST(OverlayDrawing, MessageBoxAndDotLandWhereTheGeometrySays) {
  test::HeadlessUi ui({800, 600});
  ImDrawData* data = ui.frame([] {
    draw_osd_box(ImVec2(800, 600), 1.0f, "Controller connected: pad");
    draw_disk_dot(ImVec2(800, 600), 1.0f);
  });
  // Rounded shapes are anti-aliased: their opaque core is inset by half a pixel.
  constexpr float inset = 0.5f + test::kUiSlack;
  // Shapes are found by colour, so the dot and the box must be drawn in kActivityDot and
  // kOverlayPanelFill. Only the box's top and horizontal centre are checked, since its width
  // follows the font's text size.
  const test::VertexBounds dot = test::colour_bounds(data, kActivityDot);
  EXPECT_NEAR(dot.min.x, 772.0f, inset);
  EXPECT_NEAR(dot.max.x, 788.0f, inset);
  EXPECT_NEAR(dot.min.y, 12.0f, inset);
  EXPECT_NEAR(dot.max.y, 22.0f, inset);
  const test::VertexBounds box = test::colour_bounds(data, kOverlayPanelFill);
  EXPECT_NEAR(box.min.y, 24.0f, inset);
  EXPECT_NEAR((box.min.x + box.max.x) / 2, 400.0f, test::kUiSlack);
  // The text lies inside the margins (glyph quads may overhang by a pixel
  // and a half; the text's bottom sits right on that limit).
  constexpr float overhang = 1.5f + test::kUiSlack;
  // The ASSERT comes first because with no text vertices the bounds below would be meaningless.
  // The 14 and 8 are the box's side and top/bottom margins at scale 1.
  const test::VertexBounds text = test::colour_bounds(data, kConsoleText);
  ASSERT_GT(text.count, 0);
  EXPECT_GE(text.min.x, box.min.x + 14.0f - overhang);
  EXPECT_LE(text.max.x, box.max.x - 14.0f + overhang);
  EXPECT_GE(text.min.y, box.min.y + 8.0f - overhang);
  EXPECT_LE(text.max.y, box.max.y - 8.0f + overhang);
}

TEST(OverlayDrawing, QuickBarPanelIsTranslucentAtTheBottom) {
  test::HeadlessUi ui({800, 600});
  auto draw = [] {
    begin_quick_command_bar_panel(ImVec2(800, 600), 1.0f, true);
    end_panel();
  };
  // The first frame's draw data is thrown away; only the second frame's is measured.
  ui.frame(draw);
  const test::VertexBounds fill = test::colour_bounds(ui.frame(draw), kOverlayPanelFill);
  // 34 is the bar height for an empty history at scale 1, as in the geometry table.
  EXPECT_NEAR(fill.min.y, 600.0f - 34.0f, test::kUiSlack);
  EXPECT_NEAR(fill.min.x, 0.0f, test::kUiSlack);
  EXPECT_NEAR(fill.max.x, 800.0f, test::kUiSlack);
}

}  // namespace
}  // namespace corvina
