#include "corvina/ui/window_views.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "corvina/ui/ui_colours.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

const std::string kDot = "\xE2\x97\x8F";

TEST(StatusView, RedDotOnlyOnLinesThatEndWithIt) {
  test::HeadlessUi ui({640, 480});
  const std::string registers = "=== REGISTERS & STATUS ===\nPC :0x0000\n";
  const std::string idle = "[FDC]\n  Disk access        :  \n  Motor On " + kDot + " x\n";
  const std::string busy = "[FDC]\n  Disk access        : " + kDot + "\n";
  ui.frame([&] { status_view(registers, idle); });
  EXPECT_FALSE(test::drew_colour(ui.frame([&] { status_view(registers, idle); }), kActivityDot));

  ImDrawData* data = ui.frame([&] { status_view(registers, busy); });
  const test::VertexBounds dot = test::colour_bounds(data, kActivityDot);
  ASSERT_GT(dot.count, 0);
  // The dot follows its line's text, on the fifth row (dump, empty row, [FDC]).
  const test::VertexBounds text = test::colour_bounds(data, kConsoleText);
  EXPECT_GT(dot.min.x, 10.0f + 20.0f);
  EXPECT_GT(dot.min.y, text.min.y + 3 * 14.0f);
  EXPECT_LT(dot.max.y, text.max.y + 1.0f);
}

TEST(StatusView, FillsTheWindowWithTheOpaqueFrame) {
  test::HeadlessUi ui({640, 480});
  ui.frame([] { status_view("a\n", "b\n"); });
  const test::VertexBounds fill =
      test::colour_bounds(ui.frame([] { status_view("a\n", "b\n"); }), kWindowPanelFill);
  EXPECT_NEAR(fill.min.x, 0.0f, test::kUiSlack);
  EXPECT_NEAR(fill.min.y, 0.0f, test::kUiSlack);
  EXPECT_NEAR(fill.max.x, 640.0f, test::kUiSlack);
  EXPECT_NEAR(fill.max.y, 480.0f, test::kUiSlack);
}

class ConsoleViewTest : public ::testing::Test {
 protected:
  ImDrawData* frame() {
    return ui.frame([this] { console_view(history, input, channel.sender); });
  }
  ImGuiWindow* history_window() {
    for (ImGuiWindow* window : ui.context()->Windows) {
      if (std::string(window->Name).find("/##history_lines") != std::string::npos) {
        return window;
      }
    }
    return nullptr;
  }
  // The input line is the active item (the only text field here).
  bool line_active() {
    const ImGuiContext& g = *ui.context();
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
  }
  void add_lines(int count) {
    for (int i = 0; i < count; ++i) {
      history.push_back("line " + std::to_string(history.size()));
    }
  }

  test::HeadlessUi ui{ImVec2(640, 480)};
  CommandChannel channel = new_command_channel();
  ConsoleInput input;
  std::vector<std::string> history;
};

TEST_F(ConsoleViewTest, InputRowAtTheBottomHistoryAboveIt) {
  frame();
  ImDrawData* data = frame();
  const float input_height = console_input_panel_height();
  EXPECT_GE(input_height, 20.0f);
  ImGuiWindow* list = history_window();
  ASSERT_NE(list, nullptr);
  EXPECT_LE(list->Rect().Max.y, 480.0f - input_height + test::kUiSlack);
  // Empty history: the central panel is still drawn, dark.
  EXPECT_TRUE(test::drew_colour_in(data, kWindowPanelFill, ImVec2(-test::kUiSlack, -test::kUiSlack),
                                   ImVec2(640 + test::kUiSlack, 10)));
  // The prompt sits in the bottom panel.
  const test::VertexBounds prompt = test::colour_bounds(data, kConsoleText);
  ASSERT_GT(prompt.count, 0);
  EXPECT_GT(prompt.min.y, 480.0f - input_height - test::kUiSlack);
}

TEST_F(ConsoleViewTest, FollowsNewLinesOnlyWhileAtTheEnd) {
  add_lines(300);
  ui.frames(3, [this] { console_view(history, input, channel.sender); });
  ImGuiWindow* list = history_window();
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->ScrollMax.y, 0.0f);
  EXPECT_FLOAT_EQ(list->Scroll.y, list->ScrollMax.y);

  add_lines(5);
  frame();
  frame();
  EXPECT_FLOAT_EQ(list->Scroll.y, list->ScrollMax.y);

  // The user scrolls up with the wheel: the view stays there as lines arrive.
  ui.move_mouse(ImVec2(320, 200));
  frame();
  ui.scroll_wheel(3.0f);
  frame();
  frame();
  const float scrolled_to = list->Scroll.y;
  ASSERT_LT(scrolled_to, list->ScrollMax.y);
  add_lines(20);
  ui.frames(3, [this] { console_view(history, input, channel.sender); });
  EXPECT_FLOAT_EQ(list->Scroll.y, scrolled_to);
}

// The usual way to bring the console forward is a click on its history:
// what is typed next goes into the input line. A click on the line keeps
// the focus there too; Enter without the focus sends nothing.
TEST_F(ConsoleViewTest, AClickThatNoControlTakesLeavesTheFocusWithTheLine) {
  add_lines(300);  // a scroll bar right of the history
  const auto draw = [this] { console_view(history, input, channel.sender); };
  struct Click {
    const char* where;
    ImVec2 at;
  };
  const Click clicks[] = {
      {"on the history", ImVec2(320, 200)},
      {"on the history's empty margin", ImVec2(4, 4)},
      {"on the input panel's margin", ImVec2(320, 478)},
      {"on the scroll bar (the focus comes back at the release)", ImVec2(623, 100)},
      {"on the input line", ImVec2(320, 480 - console_input_panel_height() / 2)},
  };
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.where);
    ui.frames(4, draw);  // the panels measure themselves in their first frame
    ASSERT_TRUE(line_active());
    ui.click(click.at, draw);
    ui.move_mouse(ImVec2(-FLT_MAX, -FLT_MAX));
    ui.frames(3, draw);
    EXPECT_TRUE(line_active());
    ui.type_text("vol");
    frame();
    ui.tap_key(ImGuiKey_Enter);
    frame();
    EXPECT_EQ(history.back(), "> vol");
    EXPECT_TRUE(channel.receiver.try_receive().has_value());
  }
}

}  // namespace
}  // namespace corvina
