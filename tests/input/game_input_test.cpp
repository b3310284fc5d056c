// The CPC joystick driven by SDL virtual joysticks: real SDL devices and real
// SDL events, with the clock handed in so the settle time is exact.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/psg.h"
#include "corvina/input/game_input.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr uint8_t LINE_9_RELEASED = 0xFF;

class GameInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    take_log_messages();
  }
  void TearDown() override {
    // Resetting input closes the opened devices while SDL is still running. Every virtual device
    // is then detached, so the next test starts with none attached.
    input = GameInput{};  // devices closed before SDL goes
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_Quit();
  }

  // Attaches a virtual device; returns its device index.
  static int attach_controller() {
    // A device of controller type with every SDL controller axis and button, so SDL opens it as a
    // game controller.
    return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
  }
  // An arcade stick with two axes and four buttons and no controller mapping, which the code opens
  // as a generic joystick.
  static int attach_generic_joystick() { return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 4, 0); }

  // Pumps SDL and hands every pending event to the handler at `now`; returns
  // the on-screen texts.
  std::vector<std::string> pump(InputClock::time_point now) {
    // Turns changes made to the virtual devices into queued events before the queue is polled.
    SDL_PumpEvents();
    std::vector<std::string> screen;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      // The given `now` is passed instead of the wall clock, so each settle check compares exact
      // times.
      if (auto text = handle_game_input_event(input, psg, event, now)) screen.push_back(*text);
    }
    return screen;
  }

  SDL_Joystick* controller_joystick() const { return SDL_GameControllerGetJoystick(input.controller.get()); }
  uint8_t line9() const { return psg.keyboard_matrix[9]; }

  GameInput input;
  Psg psg;
  const InputClock::time_point t0 = InputClock::now();
};

TEST_F(GameInputTest, StartUpScanPrefersAControllerOverAnEarlierJoystick) {
  ASSERT_EQ(attach_generic_joystick(), 0);
  ASSERT_EQ(attach_controller(), 1);
  // The controller at index 1 wins over the joystick at index 0. Only the controller is opened,
  // and its open time is the scan time.
  const auto name = scan_game_input_devices(input, t0);
  EXPECT_EQ(name, "Virtual Controller");
  EXPECT_TRUE(input.controller);
  EXPECT_FALSE(input.joystick);
  EXPECT_EQ(input.device_opened_at, t0);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Controller opened: Virtual Controller"});
}

TEST_F(GameInputTest, StartUpScanFallsBackToAGenericJoystick) {
  ASSERT_EQ(attach_generic_joystick(), 0);
  EXPECT_EQ(scan_game_input_devices(input, t0), "Virtual Arcade Stick");
  EXPECT_TRUE(input.joystick);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Joystick opened (generic mapping): Virtual Arcade Stick"});
}

TEST_F(GameInputTest, NoDeviceNoScanResult) {
  EXPECT_EQ(scan_game_input_devices(input, t0), std::nullopt);
  // With nothing opened, the open time stays empty.
  EXPECT_FALSE(input.device_opened_at);
}

TEST_F(GameInputTest, MovementIsIgnoredUntilTheDeviceHasSettled) {
  ASSERT_EQ(attach_controller(), 0);
  ASSERT_TRUE(scan_game_input_devices(input, t0));
  // Consumes the events that report the device's initial state, so later pumps see only the test's
  // changes.
  pump(t0);  // the device's resting state

  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_A, 1);
  pump(t0 + 500ms);
  EXPECT_EQ(line9(), LINE_9_RELEASED);
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_A, 1);
  // At 749 ms the device is still one millisecond short of the 750 ms settle time, so the press is
  // still ignored.
  pump(t0 + 749ms);
  EXPECT_EQ(line9(), LINE_9_RELEASED);
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_A, 0);
  pump(t0);
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_A, 1);
  // Exactly 750 ms after opening, the press counts and clears the fire 1 bit.
  pump(t0 + 750ms);
  EXPECT_EQ(line9(), static_cast<uint8_t>(~(1U << JOY_FIRE_1)));
}

TEST_F(GameInputTest, AClockThatWentBackwardsCountsAsNotSettled) {
  // No open time counts as settled. A `now` earlier than the open time does not, and 750 ms is the
  // first settled point.
  EXPECT_TRUE(game_input_settled(std::nullopt, t0));
  EXPECT_FALSE(game_input_settled(t0, t0 - 1s));
  EXPECT_FALSE(game_input_settled(t0, t0 + 749ms));
  EXPECT_TRUE(game_input_settled(t0, t0 + 750ms));
}

TEST_F(GameInputTest, StickWithinTheThresholdIsCentred) {
  ASSERT_EQ(attach_controller(), 0);
  ASSERT_TRUE(scan_game_input_devices(input, t0));
  const auto settled = t0 + 1s;
  pump(settled);
  struct Case {
    int axis;
    int16_t value;
    uint8_t line9;
  };
  // Starts from 0xFF and clears the bit of each given position, so active({JOY_RIGHT}) clears only
  // the right bit.
  const auto active = [](std::initializer_list<JoystickPosition> positions) {
    uint8_t line = LINE_9_RELEASED;
    for (JoystickPosition p : positions) line = static_cast<uint8_t>(line & ~(1U << p));
    return line;
  };
  // A magnitude of up to 10000 reads as centred and 10001 as pushed, with the same rule on both
  // axes and at both extremes. The right stick and the triggers never move the CPC joystick.
  const std::vector<Case> cases = {
      {SDL_CONTROLLER_AXIS_LEFTX, 10000, LINE_9_RELEASED},  {SDL_CONTROLLER_AXIS_LEFTX, 10001, active({JOY_RIGHT})},
      {SDL_CONTROLLER_AXIS_LEFTX, -10000, LINE_9_RELEASED}, {SDL_CONTROLLER_AXIS_LEFTX, -10001, active({JOY_LEFT})},
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, active({JOY_RIGHT})}, {SDL_CONTROLLER_AXIS_LEFTX, -32768, active({JOY_LEFT})},
      {SDL_CONTROLLER_AXIS_LEFTY, 10001, active({JOY_DOWN})}, {SDL_CONTROLLER_AXIS_LEFTY, -10001, active({JOY_UP})},
      {SDL_CONTROLLER_AXIS_LEFTY, 10000, LINE_9_RELEASED},  {SDL_CONTROLLER_AXIS_LEFTY, -10000, LINE_9_RELEASED},
      {SDL_CONTROLLER_AXIS_RIGHTX, 30000, LINE_9_RELEASED}, {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000, LINE_9_RELEASED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " value " << c.value);
    SDL_JoystickSetVirtualAxis(controller_joystick(), c.axis, c.value);
    pump(settled);
    EXPECT_EQ(line9(), c.line9);
    SDL_JoystickSetVirtualAxis(controller_joystick(), c.axis, 0);
    pump(settled);
    EXPECT_EQ(line9(), LINE_9_RELEASED);
  }
}

TEST_F(GameInputTest, ControllerButtons) {
  ASSERT_EQ(attach_controller(), 0);
  ASSERT_TRUE(scan_game_input_devices(input, t0));
  const auto settled = t0 + 1s;
  pump(settled);
  // A, B and X map to fires 1, 2 and 3, Y shares fire 3, and the D-pad maps to the four
  // directions. Every other listed button maps to nothing.
  const std::vector<std::pair<int, uint8_t>> cases = {
      {SDL_CONTROLLER_BUTTON_A, 1U << JOY_FIRE_1},       {SDL_CONTROLLER_BUTTON_B, 1U << JOY_FIRE_2},
      {SDL_CONTROLLER_BUTTON_X, 1U << JOY_FIRE_3},       {SDL_CONTROLLER_BUTTON_Y, 1U << JOY_FIRE_3},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 1U << JOY_UP},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1U << JOY_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1U << JOY_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1U << JOY_RIGHT},
      {SDL_CONTROLLER_BUTTON_BACK, 0},                   {SDL_CONTROLLER_BUTTON_GUIDE, 0},
      {SDL_CONTROLLER_BUTTON_START, 0},                  {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0},          {SDL_CONTROLLER_BUTTON_MISC1, 0},
  };
  for (const auto& [button, bits] : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)));
    SDL_JoystickSetVirtualButton(controller_joystick(), button, 1);
    pump(settled);
    EXPECT_EQ(line9(), static_cast<uint8_t>(LINE_9_RELEASED & ~bits));
    SDL_JoystickSetVirtualButton(controller_joystick(), button, 0);
    pump(settled);
    EXPECT_EQ(line9(), LINE_9_RELEASED);
  }
  // X and Y share fire 3: releasing either releases it.
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_X, 1);
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_Y, 1);
  pump(settled);
  SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_Y, 0);
  pump(settled);
  EXPECT_EQ(line9(), LINE_9_RELEASED);
}

TEST_F(GameInputTest, GenericJoystickButtonsAndAxes) {
  ASSERT_EQ(attach_generic_joystick(), 0);
  ASSERT_TRUE(scan_game_input_devices(input, t0));
  const auto settled = t0 + 1s;
  pump(settled);
  SDL_Joystick* stick = input.joystick.get();
  for (int button = 0; button < 4; ++button) {
    SCOPED_TRACE(button);
    SDL_JoystickSetVirtualButton(stick, button, 1);
    pump(settled);
    // Buttons 0 to 2 map to the fire bits counted from JOY_FIRE_1, and button 3 maps to none.
    const uint8_t expected = button <= 2 ? static_cast<uint8_t>(~(1U << (JOY_FIRE_1 + button))) : LINE_9_RELEASED;
    EXPECT_EQ(line9(), expected);
    SDL_JoystickSetVirtualButton(stick, button, 0);
    pump(settled);
    EXPECT_EQ(line9(), LINE_9_RELEASED);
  }
  // Axis 0 is horizontal and axis 1 vertical, each beyond the 10000 dead zone, so the result is
  // left plus down.
  SDL_JoystickSetVirtualAxis(stick, 0, -20000);
  SDL_JoystickSetVirtualAxis(stick, 1, 20000);
  pump(settled);
  EXPECT_EQ(line9(), static_cast<uint8_t>(~((1U << JOY_LEFT) | (1U << JOY_DOWN))));
}

TEST_F(GameInputTest, ControllerAddedBesideAJoystickAndEitherRemovalReleasesTheWholeJoystick) {
  // Runs twice, removing the joystick on one pass and the controller on the other.
  for (const bool remove_controller : {false, true}) {
    SCOPED_TRACE(remove_controller ? "controller removed" : "joystick removed");
    psg = Psg{};
    // Bit 7 is held by the keyboard. After the joystick is released the line must read 0x7F, which
    // shows that releasing touches only the joystick's bits.
    psg.keyboard_matrix[9] = 0x7F;  // Del held on the CPC keyboard: bit 7 is not the joystick's
    ASSERT_EQ(attach_generic_joystick(), 0);
    // No scan is made here: the joystick is opened from its added event during the pump.
    pump(t0);
    ASSERT_TRUE(input.joystick);
    EXPECT_FALSE(input.controller);

    ASSERT_EQ(attach_controller(), 1);
    // A controller arriving while a joystick is open is opened as well and reported on screen.
    const auto screen = pump(t0 + 100ms);
    EXPECT_EQ(screen, std::vector<std::string>{"Controller connected: Virtual Controller"});
    ASSERT_TRUE(input.controller);
    ASSERT_TRUE(input.joystick);

    const auto settled = t0 + 2s;
    SDL_JoystickSetVirtualButton(input.joystick.get(), 0, 1);
    SDL_JoystickSetVirtualButton(controller_joystick(), SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualAxis(controller_joystick(), SDL_CONTROLLER_AXIS_LEFTX, 30000);
    pump(settled);
    // The buttons and axes of both devices combine on the single CPC joystick.
    EXPECT_EQ(line9(), static_cast<uint8_t>(0x7F & ~((1U << JOY_FIRE_1) | (1U << JOY_UP) | (1U << JOY_RIGHT))));

    take_log_messages();
    // Removing either device clears every joystick bit, reports "Controller disconnected" once on
    // screen and once in the log, and keeps the other device open.
    SDL_JoystickDetachVirtual(remove_controller ? 1 : 0);
    EXPECT_EQ(pump(settled), std::vector<std::string>{"Controller disconnected"});
    EXPECT_EQ(line9(), 0x7F);
    const auto log = take_log_messages();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Controller disconnected"), 1);
    EXPECT_EQ(static_cast<bool>(input.controller), !remove_controller);
    EXPECT_EQ(static_cast<bool>(input.joystick), remove_controller);

    // Clears devices and events so the next pass starts from an empty setup.
    input = GameInput{};
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    pump(settled);
  }
}

// The D-pad and each stick hold their directions apart and the CPC sees their
// union: a stick jittering inside the dead zone, or another device's centred
// stick, never lets go of a direction the D-pad holds.
TEST_F(GameInputTest, DpadAndSticksKeepTheirOwnDirections) {
  constexpr uint8_t RIGHT_HELD = static_cast<uint8_t>(LINE_9_RELEASED & ~(1U << JOY_RIGHT));
  ASSERT_EQ(attach_generic_joystick(), 0);
  pump(t0);
  ASSERT_EQ(attach_controller(), 1);
  pump(t0);
  ASSERT_TRUE(input.controller);
  ASSERT_TRUE(input.joystick);
  const auto settled = t0 + 2s;
  SDL_Joystick* pad = controller_joystick();
  SDL_Joystick* stick = input.joystick.get();

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  pump(settled);
  ASSERT_EQ(line9(), RIGHT_HELD);
  // Values of 300 and -300 lie inside the dead zone. They are applied to the controller's stick on
  // both axes and to the other device's stick.
  for (const int16_t value : {300, -300, 300, -300, 0}) {
    SCOPED_TRACE(testing::Message() << "stick values " << value);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, value);
    pump(settled);
    EXPECT_EQ(line9(), RIGHT_HELD) << "the controller's own stick";
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, value);
    pump(settled);
    EXPECT_EQ(line9(), RIGHT_HELD) << "the controller's own stick, vertical";
    SDL_JoystickSetVirtualAxis(stick, 0, value);
    pump(settled);
    EXPECT_EQ(line9(), RIGHT_HELD) << "the other device's stick";
  }

  // The stick pushed right and back lets go only of its own hold...
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
  pump(settled);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  pump(settled);
  EXPECT_EQ(line9(), RIGHT_HELD);
  // ...and the D-pad let go while a stick still holds right leaves it held.
  SDL_JoystickSetVirtualAxis(stick, 0, 30000);
  pump(settled);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  pump(settled);
  EXPECT_EQ(line9(), RIGHT_HELD);
  SDL_JoystickSetVirtualAxis(stick, 0, 0);
  pump(settled);
  EXPECT_EQ(line9(), LINE_9_RELEASED);
}

TEST_F(GameInputTest, SecondDevicesAreIgnoredAndForeignRemovalsToo) {
  ASSERT_EQ(attach_controller(), 0);
  pump(t0);
  ASSERT_TRUE(input.controller);
  take_log_messages();
  // A second controller is neither opened nor reported while one is already open.
  ASSERT_EQ(attach_controller(), 1);
  EXPECT_TRUE(pump(t0).empty());
  EXPECT_TRUE(take_log_messages().empty());
  // Detaching the device that was never opened must not close the open controller or produce any
  // message.
  SDL_JoystickDetachVirtual(1);  // the one we did not open
  EXPECT_TRUE(pump(t0).empty());
  EXPECT_TRUE(input.controller);
}

}  // namespace
}  // namespace corvina
