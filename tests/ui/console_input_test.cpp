#include "corvina/ui/console_input.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/debugger/console_parse.h"
#include "corvina/ui/ui_colours.h"
#include "corvina/ui/ui_event_routing.h"
#include "corvina/ui/window_views.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

class ConsoleInputTest : public ::testing::Test {
 protected:
  // The input row in a fixed panel, as the console window draws it.
  void draw() {
    begin_panel("##test_panel", ImVec2(0, 0), ImVec2(600, 200), window_panel_frame());
    draw_console_input(input, history, channel.sender);
    field_active = ImGui::IsItemActive() || ImGui::GetIO().WantTextInput;
    end_panel();
  }
  void frame() {
    ui.frame([this] { draw(); });
  }
  // Types into the focused field, then presses `key` for one frame.
  void type_and_press(const std::string& text, ImGuiKey key) {
    frame();  // the start-up focus request
    frame();
    ui.type_text(text);
    frame();
    ui.tap_key(key);
    frame();
  }
  std::vector<ConsoleCommand> sent() {
    std::vector<ConsoleCommand> commands;
    while (std::optional<ConsoleCommand> command = channel.receiver.try_receive()) {
      commands.push_back(*command);
    }
    return commands;
  }

  test::HeadlessUi ui{ImVec2(600, 200)};
  CommandChannel channel = new_command_channel();
  ConsoleInput input;
  std::vector<std::string> history;
  bool field_active = false;
};

TEST_F(ConsoleInputTest, EnterSubmitsEchoesUntrimmedAndSendsTheParsedLine) {
  struct Case {
    const char* typed;
    ImGuiKey key;
  };
  const Case cases[] = {
      {"h", ImGuiKey_Enter},
      {"  disk a.dsk  ", ImGuiKey_Enter},
      {"m 0x4000", ImGuiKey_KeyPadEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    history.clear();
    type_and_press(c.typed, c.key);
    EXPECT_EQ(history, std::vector<std::string>{std::string("> ") + c.typed});
    EXPECT_EQ(sent(), std::vector<ConsoleCommand>{parse_console_command(c.typed)});
    EXPECT_EQ(input.text, "");
    // Focus comes back in the next pass, so the next command can be typed.
    frame();
    frame();
    EXPECT_TRUE(field_active);
    ui.type_text("x");
    frame();
    EXPECT_EQ(input.text, "x");
    // ImGui edits its own copy while the field is active: erase by key.
    ui.tap_key(ImGuiKey_Backspace);
    frame();
    ASSERT_EQ(input.text, "");
  }
}

TEST_F(ConsoleInputTest, BlankLineSendsNothingAndKeepsFocus) {
  for (const char* blank : {"", "   ", "\t ", "\xC2\xA0\xE2\x80\x83"}) {  // NBSP, EM SPACE
    SCOPED_TRACE(testing::PrintToString(blank));
    type_and_press(blank, ImGuiKey_Enter);
    EXPECT_TRUE(history.empty());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(input.text, "");
    frame();
    frame();
    EXPECT_TRUE(field_active);
  }
}

TEST_F(ConsoleInputTest, LosingFocusWithoutEnterSubmitsNothing) {
  frame();
  frame();
  ui.type_text("h");
  frame();
  ui.click(ImVec2(300, 150), [this] { draw(); });  // below the field, inside the panel
  frame();
  EXPECT_FALSE(field_active);
  EXPECT_EQ(input.text, "h");
  EXPECT_TRUE(history.empty());
  EXPECT_TRUE(sent().empty());
  // Enter with the field unfocused does nothing either.
  ui.tap_key(ImGuiKey_Enter);
  frame();
  frame();
  EXPECT_TRUE(history.empty());
  EXPECT_TRUE(sent().empty());
}

TEST_F(ConsoleInputTest, TextIsKeptWhileTheFieldIsNotDrawn) {
  frame();
  frame();
  ui.type_text("disk");
  frame();
  ui.frames(5, [] {});  // the window hidden
  EXPECT_EQ(input.text, "disk");
}

// Typing as the program hands it to the context: host key events through
// the context's event queue, with the line's focus request telling the
// queue whether the line is taking the focus. Here the headless context
// plays ImGui's SDL back end (Return and BackSpace as keys, characters as
// text).
class ConsoleTypingTest : public ConsoleInputTest {
 protected:
  static std::vector<SDL_Event> stroke(SDL_Scancode code, const char* typed = nullptr) {
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.scancode = code;
    std::vector<SDL_Event> events{press};
    if (typed != nullptr) {
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      std::snprintf(text.text.text, sizeof(text.text.text), "%s", typed);
      events.push_back(text);
    }
    SDL_Event release = press;
    release.type = SDL_KEYUP;
    events.push_back(release);
    return events;
  }
  // "hw\nb" as strokes: small letters, a line feed for Return, '\b' for
  // BackSpace.
  static std::vector<std::vector<SDL_Event>> strokes(const std::string& keys) {
    std::vector<std::vector<SDL_Event>> all;
    for (char c : keys) {
      if (c == '\n') {
        all.push_back(stroke(SDL_SCANCODE_RETURN));
      } else if (c == '\b') {
        all.push_back(stroke(SDL_SCANCODE_BACKSPACE));
      } else {
        const char typed[2] = {c, 0};
        all.push_back(stroke(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), typed));
      }
    }
    return all;
  }
  void hand_over(const SDL_Event& event) {
    const auto key = [](SDL_Scancode code) {
      return code == SDL_SCANCODE_RETURN ? ImGuiKey_Enter
             : code == SDL_SCANCODE_BACKSPACE ? ImGuiKey_Backspace
                                              : ImGuiKey_COUNT;
    };
    if (event.type == SDL_TEXTINPUT) ui.type_text(event.text.text);
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && key(event.key.keysym.scancode) != ImGuiKey_COUNT) {
      ui.set_key(key(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
    }
  }
  // One frame of the program: this frame's batch of events queued, the
  // queue's share handed to the context, the line drawn.
  void program_frame(const std::vector<SDL_Event>& batch) {
    for (const SDL_Event& event : batch) queue.push(event);
    const UiInputLine line = input.focus_requested ? UiInputLine::TakingFocus : UiInputLine::Ready;
    for (const SDL_Event& event : queue.take(line)) hand_over(event);
    frame();
  }

  UiEventQueue queue;
};

TEST_F(ConsoleTypingTest, QuickTypingReachesTheLineWholeAndInOrder) {
  // h, w, Return, b, x, BackSpace, Return...: each key pressed and released
  // within one frame's events, as a quick typist's or xdotool's are.
  const std::string typed = "hw\nbx\b\nw\n\nvol\n";
  const std::vector<std::string> lines = {"> hw", "> b", "> w", "> vol"};
  struct Pace {
    const char* name;
    size_t strokes_per_batch;
    int frames_between;
  };
  const Pace paces[] = {
      {"a stroke every other frame (40 ms a key, 20 ms frames)", 1, 1},
      {"a stroke every frame", 1, 0},
      {"three strokes a frame (a starved program)", 3, 0},
      {"everything in one frame", 100, 0},
  };
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    history.clear();
    input = ConsoleInput{};
    program_frame({});
    program_frame({});
    ASSERT_FALSE(input.focus_requested) << "the line has the focus";
    const std::vector<std::vector<SDL_Event>> all = strokes(typed);
    for (size_t i = 0; i < all.size(); i += pace.strokes_per_batch) {
      std::vector<SDL_Event> batch;
      for (size_t j = i; j < std::min(all.size(), i + pace.strokes_per_batch); ++j) {
        batch.insert(batch.end(), all[j].begin(), all[j].end());
      }
      program_frame(batch);
      for (int k = 0; k < pace.frames_between; ++k) program_frame({});
    }
    for (int k = 0; k < 100 && queue.size() > 0; ++k) program_frame({});
    program_frame({});
    EXPECT_EQ(history, lines);
    std::vector<ConsoleCommand> expected;
    for (const char* line : {"hw", "b", "w", "vol"}) expected.push_back(parse_console_command(line));
    EXPECT_EQ(sent(), expected);
  }
}

TEST(ConsoleLine, BlankMeansUnicodeWhiteSpaceOnly) {
  EXPECT_TRUE(is_blank_line(""));
  EXPECT_TRUE(is_blank_line(" \t\r\n\v\f"));
  EXPECT_TRUE(is_blank_line("\xE3\x80\x80"));  // ideographic space
  EXPECT_FALSE(is_blank_line(" h "));
  EXPECT_FALSE(is_blank_line("\xE2\x80\x8B"));  // zero-width space is not White_Space
  EXPECT_FALSE(is_blank_line("\xC2"));          // a truncated sequence is not space
}

TEST(ConsoleLine, SubmitIgnoresAChannelWhoseReceiverIsGone) {
  CommandSender sender = new_command_channel().sender;  // receiver dropped at once
  ConsoleInput input{"pc", false};
  std::vector<std::string> history;
  submit_console_line(input, history, sender);
  EXPECT_EQ(history, std::vector<std::string>{"> pc"});
  EXPECT_TRUE(input.focus_requested);
}

class QuickCommandBarTest : public ConsoleInputTest {
 protected:
  ImDrawData* bar_frame() {
    return ui.frame([this] {
      begin_panel("##bar", ImVec2(0, 140), ImVec2(600, 60), window_panel_frame());
      draw_quick_command_bar(1.0f, history, input, channel.sender);
      end_panel();
    });
  }
};

TEST_F(QuickCommandBarTest, ShowsTheLastHistoryLineAboveTheInput) {
  bar_frame();
  EXPECT_FALSE(test::drew_colour(bar_frame(), kLastLineText));  // empty history: input only
  history = {"first", "Unknown command"};
  const test::VertexBounds last = test::colour_bounds(bar_frame(), kLastLineText);
  ASSERT_GT(last.count, 0);
  const test::VertexBounds prompt = test::colour_bounds(bar_frame(), kConsoleText);
  ASSERT_GT(prompt.count, 0);
  EXPECT_LT(last.max.y, prompt.min.y);
}

TEST_F(QuickCommandBarTest, ACommandTypedThereGoesToTheSharedHistory) {
  bar_frame();
  bar_frame();
  ui.type_text("r");
  bar_frame();
  ui.tap_key(ImGuiKey_Enter);
  bar_frame();
  EXPECT_EQ(history, std::vector<std::string>{"> r"});
  EXPECT_EQ(sent(), std::vector<ConsoleCommand>{parse_console_command("r")});
}

// After a line wider than the field, the emptied field shows its hint
// (and so its caret) from its start again, in both places it is drawn.
TEST_F(QuickCommandBarTest, AfterALineWiderThanTheFieldTheHintShowsAgain) {
  struct Place {
    const char* name;
    std::function<ImDrawData*()> frame;
  };
  const Place places[] = {
      {"console window",
       [this] {
         return ui.frame([this] {
           begin_panel("##test_panel", ImVec2(0, 0), ImVec2(600, 200), window_panel_frame());
           draw_console_input(input, history, channel.sender);
           end_panel();
         });
       }},
      {"quick command bar", [this] { return bar_frame(); }},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    input = ConsoleInput{};
    history.clear();
    place.frame();
    place.frame();
    ui.type_text("m 0x4000 " + std::string(200, '1'));
    place.frame();
    ui.tap_key(ImGuiKey_Enter);
    place.frame();
    ASSERT_EQ(history.size(), 1u);
    place.frame();
    ImDrawData* data = place.frame();
    const test::VertexBounds hint =
        test::colour_bounds(data, ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]));
    ASSERT_GT(hint.count, 0) << "no hint in sight";
    // Right of the ">" prompt, inside the 600-pixel panel.
    EXPECT_GT(hint.min.x, 10.0f);
    EXPECT_LT(hint.max.x, 600.0f);
  }
}

}  // namespace
}  // namespace corvina
