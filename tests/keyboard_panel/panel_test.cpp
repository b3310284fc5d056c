// The virtual keyboard panel in a headless ImGui context: what the pointer
// does to the reported key set, the latches and the Caps Lock tap, the
// outlines it draws, and the picture's scaling.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "corvina/panels/keyboard_panel.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

using test::colour_bounds;
using test::VertexBounds;

const ImTextureID TEXTURE = reinterpret_cast<ImTextureID>(uintptr_t{0x4B42});
const ImVec2 WINDOW_POS{30.0f, 40.0f};

// Indexes into VIRTUAL_KEY_RECTS.
constexpr size_t KEY_Z_UPPER_ROW = 20;  // (7, 3)
constexpr size_t KEY_E = 21;            // (7, 2)
constexpr size_t RETURN_UPPER = 31;
constexpr size_t CAPS_LOCK = 35;
constexpr size_t KEY_Q = 36;  // (8, 5), "A" on the QWERTY CPC
constexpr size_t RETURN_LOWER = 48;
constexpr size_t LEFT_SHIFT = 52;
constexpr size_t RIGHT_SHIFT = 64;
constexpr size_t CONTROL = 68;

VirtualKeySet keys(std::initializer_list<MatrixPosition> positions) { return VirtualKeySet(positions); }

std::string text(const VirtualKeySet& set) {
  std::string out = "{";
  for (const MatrixPosition& p : set) {
    out += format("({},{})", p.row, p.bit);
  }
  return out + "}";
}

MatrixPosition position_of(size_t key) {
  return {static_cast<uint8_t>(VIRTUAL_KEY_RECTS[key].line), VIRTUAL_KEY_RECTS[key].bit};
}

// The bounds of every vertex drawn with a texture.
VertexBounds texture_bounds(const ImDrawData* data, ImTextureID texture) {
  VertexBounds bounds;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr || cmd.TextureId != texture) {
        continue;
      }
      for (unsigned e = 0; e < cmd.ElemCount; ++e) {
        const ImVec2 p = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + e]].pos;
        bounds.min = bounds.count == 0 ? p : ImVec2(std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y));
        bounds.max = bounds.count == 0 ? p : ImVec2(std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y));
        ++bounds.count;
      }
    }
  }
  return bounds;
}

// Vertices of one colour, for the polyline of the Return outline.
std::vector<ImVec2> colour_vertices(const ImDrawData* data, ImU32 colour) {
  std::vector<ImVec2> points;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.col == colour) {
        points.push_back(v.pos);
      }
    }
  }
  return points;
}

class KeyboardPanelTest : public ::testing::Test {
 protected:
  KeyboardPanelTest() { state.texture = TEXTURE; }

  void SetUp() override { ui.frames(2, [&] { draw(); }); }

  void draw() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::SetNextWindowPos(WINDOW_POS);
    // ImGui rounds window sizes down to whole pixels; a fractional body width
    // is a whole window narrowed by an indent.
    ImGui::SetNextWindowSize(ImVec2(std::ceil(width), 1000));
    ImGui::Begin("Virtual keyboard", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    if (indent() > 0) {
      ImGui::Indent(indent());
    }
    if (capture_text) {
      ImGui::LogToBuffer();
    }
    reported = keyboard_panel_pass(state);
    if (capture_text) {
      captured = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
  }

  float indent() const { return std::ceil(width) - width; }
  float scale() const { return width / 1801.0f; }
  ImVec2 screen(float x, float y) const {
    return {WINDOW_POS.x + indent() + x * scale(), WINDOW_POS.y + y * scale()};
  }
  ImVec2 centre(size_t key) const {
    const VirtualKeyRect& r = VIRTUAL_KEY_RECTS[key];
    return screen((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  }

  ImDrawData* frame() { return last = ui.frame([&] { draw(); }); }
  void press(size_t key) {
    ui.move_mouse(centre(key));
    ui.set_mouse_button(0, true);
    frame();
  }
  void release() {
    ui.set_mouse_button(0, false);
    frame();
  }
  void click(size_t key) {
    press(key);
    release();
  }
  // Over the case below the keys, where nothing reacts.
  void move_away() { ui.move_mouse(screen(900, 800)); }

  // Every rectangle of one matrix position, as the outline should cover it.
  void expect_outline(const VertexBounds& bounds, MatrixPosition position) const {
    ASSERT_GT(bounds.count, 0) << "no outline";
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const VirtualKeyRect& r : VIRTUAL_KEY_RECTS) {
      if (r.line == position.row && r.bit == position.bit) {
        x0 = std::min(x0, r.x0);
        y0 = std::min(y0, r.y0);
        x1 = std::max(x1, r.x1);
        y1 = std::max(y1, r.y1);
      }
    }
    // A 2-pixel line drawn along the rectangle's edge reaches a pixel or two
    // either side of it (a little more at the mitred corners of Return's L).
    const bool polyline = position.row == VIRTUAL_RETURN.row && position.bit == VIRTUAL_RETURN.bit;
    const float tolerance = polyline ? 3.0f : 2.0f;
    const ImVec2 min = screen(x0, y0);
    const ImVec2 max = screen(x1, y1);
    EXPECT_NEAR(bounds.min.x, min.x, tolerance);
    EXPECT_NEAR(bounds.min.y, min.y, tolerance);
    EXPECT_NEAR(bounds.max.x, max.x, tolerance);
    EXPECT_NEAR(bounds.max.y, max.y, tolerance);
  }

  test::HeadlessUi ui{ImVec2(2000, 1100)};
  KeyboardPanelState state;
  VirtualKeySet reported;
  ImDrawData* last = nullptr;
  float width = 1801.0f;
  bool capture_text = false;
  std::string captured;
};

TEST_F(KeyboardPanelTest, ShiftThenAHeldKeyReportsBothUntilTheKeyIsReleased) {
  click(LEFT_SHIFT);
  // The latch takes effect from the next frame: this frame's set was copied
  // before the click.
  EXPECT_EQ(text(reported), text({}));
  EXPECT_EQ(text(state.latched_keys), text(keys({VIRTUAL_SHIFT})));
  move_away();
  frame();
  EXPECT_EQ(text(reported), text(keys({VIRTUAL_SHIFT})));

  press(KEY_Q);
  EXPECT_EQ(text(reported), text(keys({{2, 5}, {8, 5}})));
  frame();
  EXPECT_EQ(text(reported), text(keys({{2, 5}, {8, 5}})));

  release();
  EXPECT_EQ(text(reported), text({}));
  EXPECT_TRUE(state.latched_keys.empty());
  frame();
  EXPECT_EQ(text(reported), text({}));
}

TEST_F(KeyboardPanelTest, EitherShiftKeyLatchesAndUnlatchesBothAndBothAreOutlined) {
  click(LEFT_SHIFT);
  move_away();
  frame();
  // Both Shift keys are one position: both get the yellow outline.
  EXPECT_TRUE(test::drew_colour_in(last, KEY_DOWN_OUTLINE, screen(40, 530), screen(260, 640)));
  EXPECT_TRUE(test::drew_colour_in(last, KEY_DOWN_OUTLINE, screen(1310, 530), screen(1480, 640)));
  expect_outline(colour_bounds(last, KEY_DOWN_OUTLINE), VIRTUAL_SHIFT);

  click(RIGHT_SHIFT);
  EXPECT_TRUE(state.latched_keys.empty());
  move_away();
  frame();
  EXPECT_EQ(text(reported), text({}));
  EXPECT_FALSE(test::drew_colour(last, KEY_DOWN_OUTLINE));
}

TEST_F(KeyboardPanelTest, CapsLockIsTappedForOneFramePerClickAndTogglesItsIndicator) {
  click(CONTROL);  // a latched modifier survives Caps Lock clicks
  for (bool indicator : {true, false}) {
    SCOPED_TRACE(indicator);
    press(CAPS_LOCK);
    EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL})));
    release();
    EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL, VIRTUAL_CAPS_LOCK})));
    EXPECT_EQ(state.caps_lock_on, indicator);
    move_away();
    frame();
    EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL})));
    EXPECT_EQ(test::drew_colour_in(last, KEY_DOWN_OUTLINE, screen(40, 440), screen(210, 535)), indicator);
  }
  EXPECT_EQ(text(state.latched_keys), text(keys({VIRTUAL_CONTROL})));
}

TEST_F(KeyboardPanelTest, DraggingOffAKeyReleasesItButKeepsTheLatches) {
  click(CONTROL);
  press(KEY_E);
  EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL, position_of(KEY_E)})));
  // Held means: the press began on the key and the button is still down,
  // wherever the pointer is now.
  move_away();
  frame();
  EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL, position_of(KEY_E)})));
  release();
  EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL})));
  EXPECT_EQ(text(state.latched_keys), text(keys({VIRTUAL_CONTROL})));
}

TEST_F(KeyboardPanelTest, AClickedOrdinaryKeyReleasesBothModifiers) {
  click(CONTROL);
  click(LEFT_SHIFT);
  click(KEY_E);
  EXPECT_EQ(text(reported), text({}));
  EXPECT_TRUE(state.latched_keys.empty());
}

TEST_F(KeyboardPanelTest, HoverAndDownOutlines) {
  ui.move_mouse(centre(KEY_Z_UPPER_ROW));
  frame();
  EXPECT_EQ(text(reported), text({}));
  expect_outline(colour_bounds(last, KEY_HOVER_OUTLINE), position_of(KEY_Z_UPPER_ROW));
  EXPECT_FALSE(test::drew_colour(last, KEY_DOWN_OUTLINE));

  press(KEY_Z_UPPER_ROW);
  expect_outline(colour_bounds(last, KEY_DOWN_OUTLINE), position_of(KEY_Z_UPPER_ROW));
  EXPECT_FALSE(test::drew_colour(last, KEY_HOVER_OUTLINE));

  release();
  move_away();
  frame();
  EXPECT_FALSE(test::drew_colour(last, KEY_DOWN_OUTLINE));
  EXPECT_FALSE(test::drew_colour(last, KEY_HOVER_OUTLINE));
}

TEST(ReturnOutline, TracesTheLShapeFromBothRectangles) {
  const VirtualKeyRect& a = VIRTUAL_KEY_RECTS[RETURN_UPPER];
  const VirtualKeyRect& b = VIRTUAL_KEY_RECTS[RETURN_LOWER];
  const std::array<ImVec2, 8> points =
      return_outline_points(ImVec2(a.x0, a.y0), ImVec2(a.x1, a.y1), ImVec2(b.x0, b.y0), ImVec2(b.x1, b.y1));
  const std::array<ImVec2, 8> expected = {{{1342, 348},
                                           {1474, 348},
                                           {1474, 439.5f},
                                           {1469, 439.5f},
                                           {1469, 530},
                                           {1370, 530},
                                           {1370, 439.5f},
                                           {1342, 439.5f}}};
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].x, expected[i].x) << i;
    EXPECT_EQ(points[i].y, expected[i].y) << i;
  }
}

// Pressing either half of Return outlines the whole L-shaped key; hovering
// either half shows the whole L in white.
TEST_F(KeyboardPanelTest, EitherHalfOfReturnOutlinesTheWholeKey) {
  const VirtualKeyRect& a = VIRTUAL_KEY_RECTS[RETURN_UPPER];
  const VirtualKeyRect& b = VIRTUAL_KEY_RECTS[RETURN_LOWER];
  const std::array<ImVec2, 8> corners = return_outline_points(screen(a.x0, a.y0), screen(a.x1, a.y1),
                                                              screen(b.x0, b.y0), screen(b.x1, b.y1));
  struct Case {
    size_t half;
    bool pressed;
    ImU32 colour;
  };
  for (const Case& c : {Case{RETURN_LOWER, true, KEY_DOWN_OUTLINE}, Case{RETURN_UPPER, true, KEY_DOWN_OUTLINE},
                        Case{RETURN_LOWER, false, KEY_HOVER_OUTLINE}}) {
    SCOPED_TRACE(c.half);
    ui.move_mouse(centre(c.half));
    ui.set_mouse_button(0, c.pressed);
    frame();
    if (c.pressed) {
      EXPECT_EQ(text(reported), text(keys({VIRTUAL_RETURN})));
    }
    const std::vector<ImVec2> outline = colour_vertices(last, c.colour);
    ASSERT_FALSE(outline.empty());
    for (const ImVec2& corner : corners) {
      const bool near = std::any_of(outline.begin(), outline.end(), [&](const ImVec2& p) {
        return std::abs(p.x - corner.x) <= 2.5f && std::abs(p.y - corner.y) <= 2.5f;
      });
      EXPECT_TRUE(near) << "no outline at " << corner.x << "," << corner.y;
    }
    // Nothing in the notch left of the lower half: the outline is an L, not
    // the two rectangles' outlines.
    for (const ImVec2& p : outline) {
      const bool in_notch = p.x < corners[6].x - 3 && p.y > corners[7].y + 3;
      EXPECT_FALSE(in_notch) << p.x << "," << p.y;
      EXPECT_FALSE(p.y > corners[2].y + 3 && p.y < corners[4].y - 3 && p.x > corners[6].x + 3 &&
                   p.x < corners[3].x - 3)
          << "an edge across the middle of the key at " << p.x << "," << p.y;
    }
    ui.set_mouse_button(0, false);
    move_away();
    frame();
  }
}

// The picture fills the body's width and keeps its aspect ratio; every key
// rectangle scales with it (hovering each key's scaled centre outlines
// exactly that key's scaled rectangle).
TEST_F(KeyboardPanelTest, PictureAndKeysScaleWithTheWindowWidth) {
  for (float w : {1801.0f, 900.5f, 1234.0f}) {
    SCOPED_TRACE(w);
    width = w;
    move_away();
    frame();
    const VertexBounds picture = texture_bounds(last, TEXTURE);
    ASSERT_GT(picture.count, 0);
    EXPECT_NEAR(picture.min.x, WINDOW_POS.x + indent(), test::kUiSlack);
    EXPECT_NEAR(picture.min.y, WINDOW_POS.y, test::kUiSlack);
    EXPECT_NEAR(picture.max.x - picture.min.x, w, test::kUiSlack);
    EXPECT_NEAR(picture.max.y - picture.min.y, 873.0f * w / 1801.0f, test::kUiSlack);
    for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
      SCOPED_TRACE(i);
      ui.move_mouse(centre(i));
      frame();
      expect_outline(colour_bounds(last, KEY_HOVER_OUTLINE), position_of(i));
    }
  }
  // At half size the full-size centre of a right-hand key is off the picture.
  width = 900.5f;
  const VirtualKeyRect& right = VIRTUAL_KEY_RECTS[74];
  ui.move_mouse(ImVec2(WINDOW_POS.x + (right.x0 + right.x1) / 2, WINDOW_POS.y + (right.y0 + right.y1) / 2));
  ui.set_mouse_button(0, true);
  frame();
  EXPECT_EQ(text(reported), text({}));
  EXPECT_FALSE(test::drew_colour(last, KEY_HOVER_OUTLINE));
  ui.set_mouse_button(0, false);
  frame();
}

TEST_F(KeyboardPanelTest, WithoutATextureShowsTheFailureAndNoKeyWorks) {
  click(CONTROL);
  state.texture.reset();
  capture_text = true;
  click(KEY_E);
  EXPECT_NE(captured.find("Couldn't decode the embedded keyboard image \xe2\x80\x94 see the console."),
            std::string::npos)
      << captured;
  EXPECT_EQ(text(reported), text(keys({VIRTUAL_CONTROL})));
  EXPECT_EQ(text(state.latched_keys), text(keys({VIRTUAL_CONTROL})));
  EXPECT_EQ(texture_bounds(last, TEXTURE).count, 0);
  EXPECT_FALSE(test::drew_colour(last, KEY_HOVER_OUTLINE));
}

TEST(KeyboardWindowDefaultWidth, PictureHeightIsTheSizeFractionCappedAtNineTenthsOfTheWidth) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float w, h, size, expected;
  };
  for (const Case& c : {Case{1920, 1080, 0.33f, 735.25f}, Case{1920, 1080, 1.0f, 1728.0f},
                        Case{1920, 1080, 2.0f, 1728.0f}, Case{1920, 1080, -0.5f, 0.0f},
                        Case{800, 600, nan, 720.0f}, Case{1000, 873, 0.5f, 900.0f}}) {
    SCOPED_TRACE(c.size);
    EXPECT_NEAR(keyboard_window_default_width(c.w, c.h, c.size), c.expected, 0.01f);
  }
}

}  // namespace
}  // namespace corvina
