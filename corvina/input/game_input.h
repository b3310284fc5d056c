// One game controller and/or one generic joystick as the CPC joystick, which
// the CPC reads as keyboard line 9: bits 0-6 up, down, left, right, fire 1,
// fire 2, fire 3, active low. Bit 7 of that line is the Del key and is never
// touched here.
//
// A controller (a device SDL has a game-controller mapping for) is preferred:
// the start-up scan opens the first controller, and a generic joystick only
// when there is none. Later a controller may be added beside an open joystick
// and both then drive the CPC joystick; a second device of the same kind is
// ignored. A freshly opened device sends a burst of axis and button events
// with its resting state, some of them bogus on cheap pads, so all movement is
// ignored for CONTROLLER_SETTLE_TIME after a device opens.
//
// The controller's D-pad, the controller's stick and the joystick's stick
// each keep the directions they hold, and the CPC sees their union: a real
// stick jitters around the centre and sends a stream of small values while
// the player steers with the D-pad (or with the other device), and a centred
// stick must release only what the stick itself was holding.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_joystick.h>

namespace corvina {

struct Psg;

using InputClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds CONTROLLER_SETTLE_TIME{750};
// Stick positions within +-AXIS_THRESHOLD count as centred.
inline constexpr int32_t AXIS_THRESHOLD = 10000;
// Controller buttons that drive the CPC joystick: A, B, X, Y and the pad.
inline constexpr uint32_t CONTROLLER_BUTTON_MASK = 0x780F;

// CPC joystick positions: the bit of keyboard line 9.
enum JoystickPosition : uint8_t {
  JOY_UP = 0,
  JOY_DOWN = 1,
  JOY_LEFT = 2,
  JOY_RIGHT = 3,
  JOY_FIRE_1 = 4,
  JOY_FIRE_2 = 5,
  JOY_FIRE_3 = 6,
};
inline constexpr uint32_t JOYSTICK_LINE = 9;

class GameControllerHandle {
 public:
  GameControllerHandle() = default;
  explicit GameControllerHandle(SDL_GameController* controller) : controller_(controller) {}
  GameControllerHandle(const GameControllerHandle&) = delete;
  GameControllerHandle& operator=(const GameControllerHandle&) = delete;
  GameControllerHandle(GameControllerHandle&& other) noexcept;
  GameControllerHandle& operator=(GameControllerHandle&& other) noexcept;
  ~GameControllerHandle() { reset(); }

  void reset();
  SDL_GameController* get() const { return controller_; }
  explicit operator bool() const { return controller_ != nullptr; }
  // The instance id of the controller's joystick; -1 when none is open.
  SDL_JoystickID instance_id() const;

 private:
  SDL_GameController* controller_ = nullptr;
};

class JoystickHandle {
 public:
  JoystickHandle() = default;
  explicit JoystickHandle(SDL_Joystick* joystick) : joystick_(joystick) {}
  JoystickHandle(const JoystickHandle&) = delete;
  JoystickHandle& operator=(const JoystickHandle&) = delete;
  JoystickHandle(JoystickHandle&& other) noexcept;
  JoystickHandle& operator=(JoystickHandle&& other) noexcept;
  ~JoystickHandle() { reset(); }

  void reset();
  SDL_Joystick* get() const { return joystick_; }
  explicit operator bool() const { return joystick_ != nullptr; }
  SDL_JoystickID instance_id() const;

 private:
  SDL_Joystick* joystick_ = nullptr;
};

// What drives the four directions, each on its own.
enum DirectionSource : uint8_t {
  DPAD = 0,              // the controller's D-pad buttons
  CONTROLLER_STICK = 1,  // the controller's left stick
  JOYSTICK_STICK = 2,    // the generic joystick's axes 0 and 1
};
inline constexpr uint32_t DIRECTION_SOURCES = 3;

// The directions each source holds: bit n set = JoystickPosition n (0-3) held.
struct JoystickDirections {
  std::array<uint8_t, DIRECTION_SOURCES> held{};
};

// The open game input devices. Needs SDL's joystick and game-controller
// subsystems for as long as a device is open.
struct GameInput {
  GameControllerHandle controller;
  JoystickHandle joystick;
  std::optional<InputClock::time_point> device_opened_at;  // the last device opened
  JoystickDirections directions;
};

// Start-up: opens the first game controller, or failing that the first
// generic joystick, logging what it opened or failed to open. Returns the
// name of the device opened, for the "Controller connected: {}" message that
// the main loop shows once its windows exist.
std::optional<std::string> scan_game_input_devices(GameInput& input, InputClock::time_point now);

// Device added and removed, axis and button events of joysticks and game
// controllers; other events are ignored. Returns the text to show on screen,
// if any ("Controller connected: {}", "Controller disconnected").
std::optional<std::string> handle_game_input_event(GameInput& input, Psg& psg, const SDL_Event& event,
                                                   InputClock::time_point now);

// Decisions, kept apart so they can be checked without a device.

// True once movement of a device opened at `opened_at` is taken; a clock
// that went backwards counts as not settled.
bool game_input_settled(const std::optional<InputClock::time_point>& opened_at, InputClock::time_point now);

// The CPC position of a controller button, or nothing for buttons that do
// not drive the joystick (back, guide, start, sticks, shoulders).
std::optional<JoystickPosition> controller_button_position(uint8_t button);

// Activates (clears) or releases (sets) one position on line 9.
void set_joystick_position(Psg& psg, JoystickPosition position, bool active);

// One source holds or lets go of one direction (JOY_UP to JOY_RIGHT); line 9
// changes only where the union of all sources changes.
void set_source_direction(Psg& psg, JoystickDirections& directions, DirectionSource source,
                          JoystickPosition direction, bool held);

// A stick axis (0 horizontal, 1 vertical) of `source` moved to `value`: one
// direction held and the opposite let go, or both let go within the
// threshold. Other axes do nothing.
void apply_joystick_axis(Psg& psg, JoystickDirections& directions, DirectionSource source, uint8_t axis,
                         int32_t value);

// Releases every position (bits 0-6) of the CPC joystick, and forgets what
// every source held.
void release_joystick(Psg& psg, JoystickDirections& directions);

}  // namespace corvina
