/*
 * Tests for HeadlessUi, the driver that runs ImGui frames without a real window. Typed text and
 * key taps reach a focused input field. A click presses a button exactly once. Colour queries over
 * draw data find where a colour was drawn. Two drivers each keep their own context.
 */
#include "support/ui/headless_ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

namespace corvina::test {
namespace {

// The driver's input reaches widgets the way a backend's would.
TEST(HeadlessUi, TypedTextAndEnterReachATextField) {
  HeadlessUi ui({400, 300});
  std::string text;
  bool entered = false;
  bool focus = false;
  auto draw = [&] {
    ImGui::Begin("w");
    if (focus) {
      // Focus is asked for in one frame only; asking every frame would keep pulling it back.
      ImGui::SetKeyboardFocusHere();
      focus = false;
    }
    entered |= ImGui::InputText("##field", &text, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::End();
  };
  // A new window is hidden for its first frame, while it measures itself.
  ui.frames(2, draw);
  focus = true;
  ui.frames(2, draw);
  // An ASCII letter followed by a multibyte UTF-8 sequence, which must arrive byte for byte.
  ui.type_text("h\xE2\x97\x8F");
  ui.frame(draw);
  EXPECT_EQ(text, "h\xE2\x97\x8F");
  ui.tap_key(ImGuiKey_Enter);
  ui.frame(draw);
  EXPECT_TRUE(entered);
  // tap_key presses and releases the key, so after the frame Enter is no longer down.
  EXPECT_FALSE(ui.io().KeysDown[ImGuiKey_Enter]);  // the tap is over
}

TEST(HeadlessUi, ClickPressesAButtonOnce) {
  HeadlessUi ui({400, 300});
  int clicks = 0;
  ImVec2 centre;
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::Begin("w");
    if (ImGui::Button("press", ImVec2(100, 40))) {
      ++clicks;
    }
    // Worked out from the button's rectangle in each frame, so the click lands on the button where
    // it is now.
    centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                    (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    ImGui::End();
  };
  ui.frames(2, draw);
  ui.click(centre, draw);
  // Extra frames after the click, so a press counted twice would show up.
  ui.frames(3, draw);
  EXPECT_EQ(clicks, 1);
}

TEST(HeadlessUi, DrawDataShowsColoursAndWhere) {
  HeadlessUi ui({400, 300});
  ImDrawData* data = ui.frame([] {
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(20, 30), ImVec2(36, 40),
                                                  IM_COL32(220, 40, 40, 255));
  });
  VertexBounds red = colour_bounds(data, IM_COL32(220, 40, 40, 255));
  ASSERT_GT(red.count, 0);
  // The rectangle spans x 20 to 36 and y 30 to 40; its edges must be found within kUiSlack.
  EXPECT_NEAR(red.min.x, 20.0f, kUiSlack);
  EXPECT_NEAR(red.max.y, 40.0f, kUiSlack);
  EXPECT_TRUE(drew_colour_in(data, IM_COL32(220, 40, 40, 255), ImVec2(0, 0), ImVec2(40, 40)));
  EXPECT_FALSE(drew_colour_in(data, IM_COL32(220, 40, 40, 255), ImVec2(100, 0), ImVec2(200, 200)));
  EXPECT_FALSE(drew_colour(data, IM_COL32(1, 2, 3, 255)));
}

TEST(HeadlessUi, TwoDriversKeepTheirOwnContexts) {
  HeadlessUi first;
  {
    HeadlessUi second;
    EXPECT_NE(first.context(), second.context());
    second.frame([] {});
  }
  // After the inner driver is destroyed, the outer driver's context must be current again and
  // still draw.
  EXPECT_EQ(ImGui::GetCurrentContext(), first.context());
  first.frame([] { ImGui::Text("still here"); });
}

}  // namespace
}  // namespace corvina::test
