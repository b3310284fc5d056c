// SDL for the life of the main loop: the library and its video, game
// controller and joystick subsystems, released in reverse when the owner
// goes. SDL's own signal handlers stay on, so SIGINT and SIGTERM arrive as
// SDL_QUIT and end the program normally.
#pragma once

#include "base/result.h"

namespace corvina {

class SdlSession {
 public:
  SdlSession() = default;  // not started
  SdlSession(SdlSession&& other) noexcept;
  SdlSession& operator=(SdlSession&& other) noexcept;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession();

  // SDL_Init(0), then video, game controller and joystick; SDL's error text
  // when one cannot start (what had started is released again).
  static Result<SdlSession> start();

  bool started() const { return subsystems_ != 0; }

 private:
  void release();
  unsigned subsystems_ = 0;  // SDL_INIT_* flags started here
  bool library_ = false;     // SDL_Init(0) succeeded
};

}  // namespace corvina
