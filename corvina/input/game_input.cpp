#include "corvina/input/game_input.h"

#include <SDL2/SDL_error.h>

#include <utility>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/chips/psg.h"

namespace corvina {

namespace {

std::string name_or_empty(const char* name) { return name != nullptr ? std::string(name) : std::string(); }

std::string controller_name(SDL_GameController* controller) {
  return name_or_empty(SDL_GameControllerName(controller));
}

std::string joystick_name(SDL_Joystick* joystick) { return name_or_empty(SDL_JoystickName(joystick)); }

// Assigning over input.controller closes any controller held before. The open time is shared, so a
// new device mutes movement from both devices for the settle time.
bool open_controller(GameInput& input, int index, InputClock::time_point now) {
  SDL_GameController* controller = SDL_GameControllerOpen(index);
  if (controller == nullptr) {
    log_message(format("Failed to open controller {}: {}", index, SDL_GetError()));
    return false;
  }
  input.controller = GameControllerHandle(controller);
  input.device_opened_at = now;
  log_message(format("Controller opened: {}", controller_name(controller)));
  return true;
}

// Like open_controller, but fills input.joystick and logs that the generic mapping is used.
bool open_joystick(GameInput& input, int index, InputClock::time_point now) {
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (joystick == nullptr) {
    log_message(format("Failed to open joystick {}: {}", index, SDL_GetError()));
    return false;
  }
  input.joystick = JoystickHandle(joystick);
  input.device_opened_at = now;
  log_message(format("Joystick opened (generic mapping): {}", joystick_name(joystick)));
  return true;
}

std::string disconnect(GameInput& input, Psg& psg, bool controller) {
  log_message("Controller disconnected");
  if (controller) {
    input.controller.reset();
  } else {
    input.joystick.reset();
  }
  release_joystick(psg, input.directions);
  return "Controller disconnected";
}

}  // namespace

GameControllerHandle::GameControllerHandle(GameControllerHandle&& other) noexcept
    : controller_(std::exchange(other.controller_, nullptr)) {}

// Closes the controller this handle holds before taking the other's, so no device is left open
// without an owner.
GameControllerHandle& GameControllerHandle::operator=(GameControllerHandle&& other) noexcept {
  if (this != &other) {
    reset();
    controller_ = std::exchange(other.controller_, nullptr);
  }
  return *this;
}

void GameControllerHandle::reset() {
  if (controller_ != nullptr) SDL_GameControllerClose(std::exchange(controller_, nullptr));
}

// -1 never equals a real instance id, so an empty handle matches no event.
SDL_JoystickID GameControllerHandle::instance_id() const {
  if (controller_ == nullptr) return -1;
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
}

JoystickHandle::JoystickHandle(JoystickHandle&& other) noexcept
    : joystick_(std::exchange(other.joystick_, nullptr)) {}

JoystickHandle& JoystickHandle::operator=(JoystickHandle&& other) noexcept {
  if (this != &other) {
    reset();
    joystick_ = std::exchange(other.joystick_, nullptr);
  }
  return *this;
}

void JoystickHandle::reset() {
  if (joystick_ != nullptr) SDL_JoystickClose(std::exchange(joystick_, nullptr));
}

SDL_JoystickID JoystickHandle::instance_id() const {
  return joystick_ != nullptr ? SDL_JoystickInstanceID(joystick_) : -1;
}

// Two passes let a controller at any index win over a joystick at a lower one. For example, with a
// joystick at index 0 and a controller at index 1, index 1 is opened. A device that fails to open
// is logged and the next index is tried. A negative count runs neither loop.
std::optional<std::string> scan_game_input_devices(GameInput& input, InputClock::time_point now) {
  const int count = SDL_NumJoysticks();  // negative on error: no device
  for (int index = 0; index < count; ++index) {
    if (SDL_IsGameController(index) && open_controller(input, index, now)) {
      return controller_name(input.controller.get());
    }
  }
  for (int index = 0; index < count; ++index) {
    if (!SDL_IsGameController(index) && open_joystick(input, index, now)) {
      return joystick_name(input.joystick.get());
    }
  }
  return std::nullopt;
}

// No device opened yet counts as settled. For example, a device opened at t is still unsettled at
// t+500 ms and settled from t+750 ms.
bool game_input_settled(const std::optional<InputClock::time_point>& opened_at, InputClock::time_point now) {
  if (!opened_at) return true;
  return now >= *opened_at && now - *opened_at >= CONTROLLER_SETTLE_TIME;
}

// Bits 0-3 of the mask are A, B, X and Y, and bits 11-14 are the D-pad. The test for 15 keeps the
// shift inside the mask. X and Y both give fire 3.
std::optional<JoystickPosition> controller_button_position(uint8_t button) {
  if (button >= 15 || ((CONTROLLER_BUTTON_MASK >> button) & 1U) == 0) return std::nullopt;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return JOY_FIRE_1;
    case SDL_CONTROLLER_BUTTON_B: return JOY_FIRE_2;
    case SDL_CONTROLLER_BUTTON_X: return JOY_FIRE_3;
    case SDL_CONTROLLER_BUTTON_Y: return JOY_FIRE_3;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return JOY_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return JOY_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return JOY_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return JOY_RIGHT;
    default: return std::nullopt;
  }
}

// The line is active low. For example, pressing fire 2 clears bit 5 (0x20), and letting go sets it
// again.
void set_joystick_position(Psg& psg, JoystickPosition position, bool active) {
  uint8_t& line = psg.keyboard_matrix[JOYSTICK_LINE];
  const auto bit = static_cast<uint8_t>(1U << position);
  line = active ? static_cast<uint8_t>(line & ~bit) : static_cast<uint8_t>(line | bit);
}

void set_source_direction(Psg& psg, JoystickDirections& directions, DirectionSource source,
                          JoystickPosition direction, bool held) {
  const auto union_of = [&] {
    uint8_t all = 0;
    for (const uint8_t bits : directions.held) all = static_cast<uint8_t>(all | bits);
    return all;
  };
  const auto bit = static_cast<uint8_t>(1U << direction);
  const bool was_held = (union_of() & bit) != 0;
  uint8_t& own = directions.held[source];
  own = held ? static_cast<uint8_t>(own | bit) : static_cast<uint8_t>(own & ~bit);
  const bool now_held = (union_of() & bit) != 0;
  // Only a change of the union touches the line, so a source that lets go of
  // a direction it never held leaves another source's press alone.
  if (now_held != was_held) set_joystick_position(psg, direction, now_held);
}

// Both directions of the axis are set on every event, so a stick that swings from right to left
// releases right and presses left at once. A value of exactly ±10000 counts as centred.
void apply_joystick_axis(Psg& psg, JoystickDirections& directions, DirectionSource source, uint8_t axis,
                         int32_t value) {
  if (axis > 1) return;
  const JoystickPosition negative = axis == 0 ? JOY_LEFT : JOY_UP;
  const JoystickPosition positive = axis == 0 ? JOY_RIGHT : JOY_DOWN;
  set_source_direction(psg, directions, source, positive, value > AXIS_THRESHOLD);
  set_source_direction(psg, directions, source, negative, value < -AXIS_THRESHOLD);
}

// 0x7F sets bits 0-6, which releases them, and leaves bit 7 (Del) untouched.
void release_joystick(Psg& psg, JoystickDirections& directions) {
  psg.keyboard_matrix[JOYSTICK_LINE] |= 0x7F;
  directions = JoystickDirections{};
}

std::optional<std::string> handle_game_input_event(GameInput& input, Psg& psg, const SDL_Event& event,
                                                   InputClock::time_point now) {
  const bool settled = game_input_settled(input.device_opened_at, now);
  const auto from_open_joystick = [&](SDL_JoystickID which) {
    return input.joystick && input.joystick.instance_id() == which;
  };
  switch (event.type) {
    // The event's which here is a device index. Controllers are skipped because they arrive
    // through SDL_CONTROLLERDEVICEADDED. A joystick is opened only when no device of either kind
    // is open.
    case SDL_JOYDEVICEADDED: {
      const int index = event.jdevice.which;
      if (input.controller || input.joystick || SDL_IsGameController(index)) return std::nullopt;
      if (!open_joystick(input, index, now)) return std::nullopt;
      return format("Controller connected: {}", joystick_name(input.joystick.get()));
    }
    case SDL_CONTROLLERDEVICEADDED: {
      if (input.controller) return std::nullopt;
      if (!open_controller(input, event.cdevice.which, now)) return std::nullopt;
      return format("Controller connected: {}", controller_name(input.controller.get()));
    }
    // For removal, which is an instance id. It is matched only against the generic joystick.
    case SDL_JOYDEVICEREMOVED:
      if (!from_open_joystick(event.jdevice.which)) return std::nullopt;
      return disconnect(input, psg, false);
    case SDL_CONTROLLERDEVICEREMOVED:
      if (!input.controller || input.controller.instance_id() != event.cdevice.which) return std::nullopt;
      return disconnect(input, psg, true);
    case SDL_JOYAXISMOTION:
      if (settled && from_open_joystick(event.jaxis.which)) {
        apply_joystick_axis(psg, input.directions, JOYSTICK_STICK, event.jaxis.axis, event.jaxis.value);
      }
      return std::nullopt;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      // Buttons 0-2 add to JOY_FIRE_1: for example, button 1 gives bit 5, fire 2. Fire buttons
      // bypass the per-source union.
      if (settled && from_open_joystick(event.jbutton.which) && event.jbutton.button <= 2) {
        set_joystick_position(psg, static_cast<JoystickPosition>(JOY_FIRE_1 + event.jbutton.button),
                              event.type == SDL_JOYBUTTONDOWN);
      }
      return std::nullopt;
    case SDL_CONTROLLERAXISMOTION:
      // LEFTX and LEFTY are axes 0 and 1; the right stick and triggers are ignored.
      if (settled) apply_joystick_axis(psg, input.directions, CONTROLLER_STICK, event.caxis.axis, event.caxis.value);
      return std::nullopt;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (settled) {
        if (const auto position = controller_button_position(event.cbutton.button)) {
          const bool pressed = event.type == SDL_CONTROLLERBUTTONDOWN;
          if (*position <= JOY_RIGHT) {
            set_source_direction(psg, input.directions, DPAD, *position, pressed);
          } else {
            set_joystick_position(psg, *position, pressed);
          }
        }
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace corvina
