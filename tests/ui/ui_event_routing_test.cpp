/*
 * Checks how SDL events are shared among the ImGui contexts of the main, status and console
 * windows, and how key and button events are rewritten for ImGui. It also checks how UiEventQueue
 * hands out a pushed batch of events one frame at a time. The routing tests call pure functions on
 * hand-built events. The queue tests push a whole batch, then call take once per frame with the
 * text line's state, comparing a one-line description of each frame's events.
 */
#include "corvina/ui/ui_event_routing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace corvina {
namespace {

// The window IDs of the main, status and console windows, in the order the cases use them.
constexpr UiWindowIds kIds{1, 2, 3};

// Starts from a zeroed event, so fields not set here, such as the modifiers, are zero.
SDL_Event key(uint32_t type, uint32_t window, SDL_Keycode sym = SDLK_a,
              SDL_Scancode code = SDL_SCANCODE_A) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = window;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = code;
  return event;
}

SDL_Event of_type(uint32_t type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

// SDL_Event is a union and each event kind keeps its window ID in its own member, so the ID is
// written into the member that matches the type. Other types get no window.
SDL_Event with_window(uint32_t type, uint32_t window) {
  SDL_Event event{};
  event.type = type;
  switch (type) {
    case SDL_TEXTINPUT:
      event.text.windowID = window;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      event.button.windowID = window;
      break;
    case SDL_MOUSEWHEEL:
      event.wheel.windowID = window;
      break;
    case SDL_MOUSEMOTION:
      event.motion.windowID = window;
      break;
    case SDL_WINDOWEVENT:
      event.window.windowID = window;
      break;
    default:
      break;
  }
  return event;
}

TEST(UiEventRouting, TargetsTable) {
  struct Case {
    const char* name;
    SDL_Event event;
    bool main_ui_active;
    UiEventTargets targets;
  };
  // Targets are listed as main, status, console. Presses, text, wheel, motion and window events go
  // only to the window they came from, and reach the main window only while main_ui_active. Key
  // and button releases go to every context, even from an unknown window. Quit and joystick events
  // go nowhere.
  const Case cases[] = {
      {"key press in the console window", key(SDL_KEYDOWN, 3), false, {false, false, true}},
      {"key press in the status window", key(SDL_KEYDOWN, 2), true, {false, true, false}},
      {"key press in the main window, panel open", key(SDL_KEYDOWN, 1), true, {true, false, false}},
      {"key press in the main window, no panel", key(SDL_KEYDOWN, 1), false, {}},
      {"key release anywhere reaches every context", key(SDL_KEYUP, 3), false, {true, true, true}},
      {"key release from an unknown window too", key(SDL_KEYUP, 99), false, {true, true, true}},
      {"text in the console", with_window(SDL_TEXTINPUT, 3), false, {false, false, true}},
      {"text in the main window, panel open", with_window(SDL_TEXTINPUT, 1), true, {true, false, false}},
      {"click in the status window", with_window(SDL_MOUSEBUTTONDOWN, 2), true, {false, true, false}},
      {"button press in the console reaches only the console", with_window(SDL_MOUSEBUTTONDOWN, 3), true,
       {false, false, true}},
      {"button release anywhere reaches every context", with_window(SDL_MOUSEBUTTONUP, 3), false,
       {true, true, true}},
      {"wheel in the console", with_window(SDL_MOUSEWHEEL, 3), false, {false, false, true}},
      {"motion in the main window, no panel", with_window(SDL_MOUSEMOTION, 1), false, {}},
      {"window event of the console", with_window(SDL_WINDOWEVENT, 3), true, {false, false, true}},
      {"quit goes to no context", of_type(SDL_QUIT), true, {}},
      {"joystick goes to no context", of_type(SDL_JOYAXISMOTION), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui_event_targets(c.event, kIds, c.main_ui_active), c.targets);
  }
}

TEST(UiEventRouting, KeypadEnterReachesImGuiAsReturn) {
  for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    const SDL_Event original = key(type, 3, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
    // ImGui's copy gets Return in both sym and scancode. The window ID is kept and the original
    // event is left as it was.
    const SDL_Event seen = ui_event_for_imgui(original);
    EXPECT_EQ(seen.key.keysym.sym, SDLK_RETURN);
    EXPECT_EQ(seen.key.keysym.scancode, SDL_SCANCODE_RETURN);
    EXPECT_EQ(seen.key.windowID, 3u);
    EXPECT_EQ(original.key.keysym.sym, SDLK_KP_ENTER);  // the program's copy unchanged
  }
  const SDL_Event other = ui_event_for_imgui(key(SDL_KEYDOWN, 3, SDLK_b, SDL_SCANCODE_B));
  EXPECT_EQ(other.key.keysym.sym, SDLK_b);
  EXPECT_EQ(other.key.keysym.scancode, SDL_SCANCODE_B);
}

TEST(UiEventRouting, ReleasesAreReaddressedToEachWindow) {
  // A release is readdressed to the given window, and keypad Enter still becomes Return.
  const SDL_Event release = ui_event_for_window(key(SDL_KEYUP, 1, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), 3);
  EXPECT_EQ(release.key.windowID, 3u);
  EXPECT_EQ(release.key.keysym.scancode, SDL_SCANCODE_RETURN);
  // Presses keep the window they came from.
  EXPECT_EQ(ui_event_for_window(key(SDL_KEYDOWN, 1), 3).key.windowID, 1u);
  // Mouse button releases are readdressed too, while the press below keeps window 1.
  EXPECT_EQ(ui_event_for_window(with_window(SDL_MOUSEBUTTONUP, 1), 3).button.windowID, 3u);
  EXPECT_EQ(ui_event_for_window(with_window(SDL_MOUSEBUTTONDOWN, 1), 3).button.windowID, 1u);
}

SDL_Event text(const char* typed) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = 3;
  // snprintf bounds the copy to SDL's fixed text buffer and always terminates it.
  std::snprintf(event.text.text, sizeof(event.text.text), "%s", typed);
  return event;
}

SDL_Event button(uint32_t type) {
  SDL_Event event = with_window(type, 3);
  event.button.button = SDL_BUTTON_LEFT;
  return event;
}

SDL_Event focus_lost() {
  SDL_Event event = with_window(SDL_WINDOWEVENT, 3);
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  return event;
}

// Key strokes as the X server sends them: press, the character it types
// (if any), release.
std::vector<SDL_Event> stroke(SDL_Scancode code, const char* typed = nullptr) {
  // Only the scancode is set; describe names keys by scancode.
  std::vector<SDL_Event> events{key(SDL_KEYDOWN, 3, SDLK_UNKNOWN, code)};
  if (typed != nullptr) events.push_back(text(typed));
  events.push_back(key(SDL_KEYUP, 3, SDLK_UNKNOWN, code));
  return events;
}

// Takes the left batch by value, so the result is a new batch and neither argument is changed.
std::vector<SDL_Event> operator+(std::vector<SDL_Event> a, const std::vector<SDL_Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One frame's events as a line of text: "+Return" a press, "-Return" a
// release, 'h' typed text, "press"/"release" the left button.
std::string describe(const std::vector<SDL_Event>& events) {
  // For example, a tap of H that types h over two frames reads "+H 'h'" and then "-H". SDL names
  // the scancodes "Return", "Backspace" and "H".
  std::string line;
  for (const SDL_Event& event : events) {
    if (!line.empty()) line += ' ';
    switch (event.type) {
      case SDL_KEYDOWN: line += std::string("+") + SDL_GetScancodeName(event.key.keysym.scancode); break;
      case SDL_KEYUP: line += std::string("-") + SDL_GetScancodeName(event.key.keysym.scancode); break;
      case SDL_TEXTINPUT: line += std::string("'") + event.text.text + "'"; break;
      case SDL_MOUSEBUTTONDOWN: line += "press"; break;
      case SDL_MOUSEBUTTONUP: line += "release"; break;
      // Every window event is printed this way, since focus loss is the only one the cases build.
      case SDL_WINDOWEVENT: line += "focus lost"; break;
      default: line += "?"; break;
    }
  }
  return line;
}

// Short names keep the case table readable.
constexpr SDL_Scancode H = SDL_SCANCODE_H;
constexpr SDL_Scancode W = SDL_SCANCODE_W;
constexpr SDL_Scancode B = SDL_SCANCODE_B;
constexpr SDL_Scancode RETURN = SDL_SCANCODE_RETURN;
constexpr SDL_Scancode BACKSPACE = SDL_SCANCODE_BACKSPACE;
constexpr UiInputLine READY = UiInputLine::Ready;
constexpr UiInputLine TAKING = UiInputLine::TakingFocus;
constexpr UiInputLine CLOSED = UiInputLine::Closed;

// Events pushed in one batch, then the frames that take them.
TEST(UiEventQueue, HandsOverAFrameOfEventsAtATime) {
  struct Frame {
    UiInputLine line;
    const char* expected;
  };
  struct Case {
    const char* name;
    std::vector<SDL_Event> batch;
    std::vector<Frame> frames;
  };
  // The cases show these rules. A key's release waits a frame after its press. A press of an
  // editing key, a button press, a lost focus, or a second press of a key already in the frame
  // ends the frame. While the line is TakingFocus only releases go out. For a Closed line, presses
  // and text are dropped.
  const Case cases[] = {
      {"a tap of Return: ImGui sees the key down for one frame",
       stroke(RETURN),
       {{READY, "+Return"}, {READY, "-Return"}, {READY, ""}}},
      {"characters go in together, their releases a frame later",
       stroke(H, "h") + stroke(W, "w"),
       {{READY, "+H 'h' +W 'w'"}, {READY, "-H -W"}}},
      {"a key struck twice in one batch is two strokes",
       stroke(H, "h") + stroke(H, "h"),
       {{READY, "+H 'h'"}, {READY, "-H +H 'h'"}, {READY, "-H"}}},
      {"an editing key ends the frame: the field takes characters first",
       stroke(H, "h") + stroke(RETURN) + stroke(B, "b"),
       {{READY, "+H 'h' +Return"}, {READY, "-H -Return +B 'b'"}, {READY, "-B"}}},
      {"BackSpace struck twice erases twice",
       stroke(BACKSPACE) + stroke(BACKSPACE),
       {{READY, "+Backspace"}, {READY, "-Backspace +Backspace"}, {READY, "-Backspace"}}},
      {"while the line takes the focus only releases go in, then the typing in order",
       stroke(RETURN) + stroke(B, "b") + stroke(RETURN),
       {{READY, "+Return"},
        {TAKING, "-Return"},
        {TAKING, ""},
        {READY, "+B 'b' +Return"},
        {READY, "-B -Return"}}},
      {"a button press ends the frame",
       std::vector<SDL_Event>{button(SDL_MOUSEBUTTONDOWN), button(SDL_MOUSEBUTTONUP)} + stroke(H, "h"),
       {{READY, "press release"}, {TAKING, ""}, {READY, "+H 'h'"}, {READY, "-H"}}},
      {"a release whose press is kept back waits for it",
       std::vector<SDL_Event>{button(SDL_MOUSEBUTTONDOWN), button(SDL_MOUSEBUTTONUP)},
       {{TAKING, ""}, {READY, "press release"}}},
      {"a lost focus ends the frame: ImGui lets go of every key at it",
       stroke(H, "h") + std::vector<SDL_Event>{focus_lost()} + stroke(RETURN),
       {{READY, "+H 'h' focus lost"}, {READY, "-H +Return"}, {READY, "-Return"}}},
      {"a press SDL calls a repeat of a key still down goes in after a release of its own",
       std::vector<SDL_Event>{key(SDL_KEYDOWN, 3, SDLK_UNKNOWN, RETURN), key(SDL_KEYDOWN, 3, SDLK_UNKNOWN, RETURN),
                              key(SDL_KEYUP, 3, SDLK_UNKNOWN, RETURN)},
       {{READY, "+Return"}, {READY, "-Return"}, {READY, "+Return"}, {READY, "-Return"}}},
      {"typing for a closed line goes nowhere; its releases still go",
       stroke(H, "h") + stroke(RETURN),
       {{CLOSED, "-H -Return"}, {READY, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiEventQueue queue;
    // The whole batch is pushed before the first take, as when several events arrive between two
    // frames.
    for (const SDL_Event& event : c.batch) queue.push(event);
    for (size_t frame = 0; frame < c.frames.size(); ++frame) {
      SCOPED_TRACE(frame);
      EXPECT_EQ(describe(queue.take(c.frames[frame].line)), c.frames[frame].expected);
    }
    // Each case lists enough frames to empty the queue, so no event is lost or left behind.
    EXPECT_EQ(queue.size(), 0u);
  }
}

TEST(UiEventQueue, ALineThatNeverTakesTheFocusHoldsTheTypingBackOnlySoLong) {
  UiEventQueue queue;
  for (const SDL_Event& event : stroke(H, "h")) queue.push(event);
  // For MAX_FOCUS_WAIT_FRAMES frames, a line still taking the focus gets nothing. On the next take
  // the held press and text go out anyway, and the release follows one frame later.
  for (int frame = 0; frame < UiEventQueue::MAX_FOCUS_WAIT_FRAMES; ++frame) {
    ASSERT_EQ(describe(queue.take(TAKING)), "") << frame;
  }
  EXPECT_EQ(describe(queue.take(TAKING)), "+H 'h'");
  EXPECT_EQ(describe(queue.take(TAKING)), "-H");
}

TEST(UiEventQueue, EditingKeysAreThoseATextFieldActsOn) {
  // Builds a console-window key press with the given modifiers.
  const auto press = [](SDL_Scancode code, uint16_t mod = KMOD_NONE) {
    SDL_Event event = key(SDL_KEYDOWN, 3, SDLK_UNKNOWN, code);
    event.key.keysym.mod = mod;
    return event;
  };
  for (SDL_Scancode code : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_DELETE,
                            SDL_SCANCODE_TAB, SDL_SCANCODE_LEFT, SDL_SCANCODE_HOME, SDL_SCANCODE_ESCAPE}) {
    EXPECT_TRUE(is_editing_key_press(press(code))) << SDL_GetScancodeName(code);
  }
  // Ctrl+V counts as editing, while Shift+A below does not.
  EXPECT_TRUE(is_editing_key_press(press(SDL_SCANCODE_V, KMOD_LCTRL))) << "paste";
  for (SDL_Scancode code : {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_1, SDL_SCANCODE_LSHIFT}) {
    EXPECT_FALSE(is_editing_key_press(press(code))) << SDL_GetScancodeName(code);
  }
  EXPECT_FALSE(is_editing_key_press(press(SDL_SCANCODE_A, KMOD_LSHIFT)));
  // Releases never count, not even of Return.
  EXPECT_FALSE(is_editing_key_press(key(SDL_KEYUP, 3, SDLK_RETURN, SDL_SCANCODE_RETURN)));
}

}  // namespace
}  // namespace corvina
