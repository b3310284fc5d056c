/*
 * Drives handle_mouse_event, which shares a captured flag with the test and writes the emulated
 * mouse state inside the machine. A left click in the main window, with the mouse enabled and no
 * panel open, starts a capture: it asks for relative mode through routing.set_relative_mode and is
 * not passed to the CPC. While captured, buttons set bits in MouseState::buttons (left 0x01, right
 * 0x02) and motion is summed into dx and dy with saturating_add. A middle click,
 * release_mouse_capture, or mouse_capture_upkeep with a panel open or the mouse disabled each ends
 * the capture: relative mode goes off and the CPC buttons are cleared.
 */
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "core/machine/machine.h"
#include "corvina/input/mouse_input.h"

namespace corvina {
namespace {

constexpr uint32_t MOUSE_TEST_MAIN_WINDOW = 2;
constexpr uint32_t STATUS_WINDOW = 4;

// state is set to match the event type.
SDL_Event button_event(bool pressed, uint8_t button, uint32_t window = MOUSE_TEST_MAIN_WINDOW) {
  SDL_Event event{};
  event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window;
  event.button.button = button;
  event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

SDL_Event motion_event(int32_t xrel, int32_t yrel, uint32_t window = MOUSE_TEST_MAIN_WINDOW) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = window;
  event.motion.xrel = xrel;
  event.motion.yrel = yrel;
  return event;
}

class MouseCaptureTest : public ::testing::Test {
 public:  // the endings table below reaches in through a reference
  MouseCaptureTest() {
    // Records each relative-mode request instead of calling SDL, so tests can compare the whole
    // on/off sequence.
    routing.set_relative_mode = [this](bool on) { relative_calls.push_back(on); };
    // The enabled field is stored as 1 or 0, and a capture needs it non-zero.
    set_enabled(true);
  }
  void set_enabled(bool on) {
    machine.mouse.with([&](MouseState& mouse) { mouse.enabled = on ? 1 : 0; });
  }
  // Returns a copy taken under machine.mouse.with, so assertions read one consistent snapshot.
  MouseState mouse() { return machine.mouse.with([](const MouseState& m) { return m; }); }
  void send(const SDL_Event& event) { handle_mouse_event(captured, machine, event, routing); }
  void focus_lost() { release_mouse_capture(captured, machine, routing.set_relative_mode); }
  void upkeep(bool panel_open) { mouse_capture_upkeep(captured, machine, panel_open, routing.set_relative_mode); }
  // The capturing press is swallowed and its release is applied while captured; both leave buttons
  // at 0.
  void capture_now() {
    send(button_event(true, SDL_BUTTON_LEFT));
    send(button_event(false, SDL_BUTTON_LEFT));
    ASSERT_TRUE(captured);
  }

  Machine machine = build_machine_from_config(Config{});
  bool captured = false;
  MouseRouting routing{.main_window_id = MOUSE_TEST_MAIN_WINDOW, .panel_open = false};
  std::vector<bool> relative_calls;
};

TEST_F(MouseCaptureTest, LeftClickCapturesWithoutClickingTheCpc) {
  send(motion_event(5, 5));  // not captured: the host's pointer
  send(button_event(true, SDL_BUTTON_LEFT));
  EXPECT_TRUE(captured);
  EXPECT_EQ(relative_calls, std::vector<bool>{true});
  // The capture click itself never reaches the CPC, so buttons and dx stay 0, and the earlier
  // motion was not counted.
  EXPECT_EQ(mouse().buttons, 0);
  EXPECT_EQ(mouse().dx, 0);
  send(button_event(false, SDL_BUTTON_LEFT));
  send(button_event(true, SDL_BUTTON_LEFT));
  // The first click after capturing is the CPC's: left sets 0x01, right adds 0x02, and releasing
  // left leaves 0x02.
  EXPECT_EQ(mouse().buttons, 0x01);
  send(button_event(true, SDL_BUTTON_RIGHT));
  EXPECT_EQ(mouse().buttons, 0x03);
  send(button_event(false, SDL_BUTTON_LEFT));
  EXPECT_EQ(mouse().buttons, 0x02);
}

TEST_F(MouseCaptureTest, NoCaptureWhenDisabledOrAPanelIsOpenOrFromAnotherWindow) {
  set_enabled(false);
  send(button_event(true, SDL_BUTTON_LEFT));
  EXPECT_FALSE(captured);
  set_enabled(true);
  routing.panel_open = true;
  send(button_event(true, SDL_BUTTON_LEFT));
  EXPECT_FALSE(captured);
  routing.panel_open = false;
  send(button_event(true, SDL_BUTTON_LEFT, STATUS_WINDOW));
  // A right click in the main window does not capture either; only a left click does, and
  // uncaptured clicks leave buttons at 0.
  send(button_event(true, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(captured);
  EXPECT_TRUE(relative_calls.empty());
  EXPECT_EQ(mouse().buttons, 0);
}

TEST_F(MouseCaptureTest, MotionAccumulatesAndSaturates) {
  capture_now();
  send(motion_event(3, -4));
  send(motion_event(10, 1));
  // 3 + 10 = 13 and -4 + 1 = -3.
  EXPECT_EQ(mouse().dx, 13);
  EXPECT_EQ(mouse().dy, -3);
  // Seeded one step from the limits: (MAX - 1) + 100 clamps to MAX and (MIN + 1) - 100 clamps to
  // MIN.
  machine.mouse.with([](MouseState& m) {
    m.dx = std::numeric_limits<int32_t>::max() - 1;
    m.dy = std::numeric_limits<int32_t>::min() + 1;
  });
  send(motion_event(100, -100));
  EXPECT_EQ(mouse().dx, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(mouse().dy, std::numeric_limits<int32_t>::min());
  // Clamping does not stick: MAX + (-1) gives MAX - 1.
  send(motion_event(-1, 1));
  EXPECT_EQ(mouse().dx, std::numeric_limits<int32_t>::max() - 1);
}

TEST_F(MouseCaptureTest, SaturatingAdd) {
  constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(saturating_add(1, 2), 3);
  EXPECT_EQ(saturating_add(MAX, 1), MAX);
  EXPECT_EQ(saturating_add(MAX, MAX), MAX);
  EXPECT_EQ(saturating_add(MIN, -1), MIN);
  EXPECT_EQ(saturating_add(MIN, MIN), MIN);
  // Mixed signs cannot overflow, so MIN + MAX is the exact sum, -1.
  EXPECT_EQ(saturating_add(MIN, MAX), -1);
}

// Every way the capture ends gives the pointer back and releases the CPC
// buttons: the release of a button held then goes to the host, not the CPC.
TEST_F(MouseCaptureTest, EveryEndOfTheCaptureReleasesTheCpcButtons) {
  struct Ending {
    const char* name;
    std::function<void(MouseCaptureTest&)> end;
  };
  // Each ending is run from the same start: a fresh capture with left and right held (0x03).
  const std::vector<Ending> endings = {
      {"middle click", [](MouseCaptureTest& t) { t.send(button_event(true, SDL_BUTTON_MIDDLE)); }},
      {"focus lost", [](MouseCaptureTest& t) { t.focus_lost(); }},
      {"panel opened", [](MouseCaptureTest& t) { t.upkeep(true); }},
      {"mouse disabled",
       [](MouseCaptureTest& t) {
         t.set_enabled(false);
         t.upkeep(false);
       }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    set_enabled(true);
    // Cleared every round so that each ending must show exactly one "on" and one "off" request.
    relative_calls.clear();
    capture_now();
    send(button_event(true, SDL_BUTTON_LEFT));
    send(button_event(true, SDL_BUTTON_RIGHT));
    ASSERT_EQ(mouse().buttons, 0x03);
    ending.end(*this);
    EXPECT_FALSE(captured);
    EXPECT_EQ(relative_calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(mouse().buttons, 0);
    // The host's release that follows changes nothing, and the middle
    // button never reached the CPC.
    send(button_event(false, SDL_BUTTON_LEFT));
    EXPECT_EQ(mouse().buttons, 0);
  }
}

TEST_F(MouseCaptureTest, UpkeepKeepsAHealthyCapture) {
  capture_now();
  // With no panel open and the mouse enabled, upkeep neither ends the capture nor asks for
  // relative mode again.
  upkeep(false);
  EXPECT_TRUE(captured);
  EXPECT_EQ(relative_calls, std::vector<bool>{true});
  // Motion and buttons while captured still count when a panel has just
  // opened; the upkeep ends the capture at the end of the frame.
  routing.panel_open = true;
  send(motion_event(2, 2));
  // capture_now moved nothing, so dx counts only this event: 0 + 2 = 2.
  EXPECT_EQ(mouse().dx, 2);
}

}  // namespace
}  // namespace corvina
