/*
 * Owns SDL's start-up as a move-only handle. start records each subsystem as it comes up, so
 * release undoes exactly what started. A move hands the flags over and empties the source, so only
 * one object shuts SDL down.
 */
#include "corvina/app/sdl_session.h"

#include <SDL.h>

#include <utility>

#include "corvina/app/quit_signals.h"

namespace corvina {

SdlSession::SdlSession(SdlSession&& other) noexcept
    : subsystems_(std::exchange(other.subsystems_, 0U)), library_(std::exchange(other.library_, false)) {}

SdlSession& SdlSession::operator=(SdlSession&& other) noexcept {
  if (this != &other) {
    release();
    subsystems_ = std::exchange(other.subsystems_, 0U);
    library_ = std::exchange(other.library_, false);
  }
  return *this;
}

SdlSession::~SdlSession() { release(); }

void SdlSession::release() {
  // Subsystems are quit before SDL_Quit, the reverse of start.
  if (subsystems_ != 0) SDL_QuitSubSystem(subsystems_);
  if (library_) SDL_Quit();
  subsystems_ = 0;
  library_ = false;
}

Result<SdlSession> SdlSession::start() {
  SdlSession session;
  if (SDL_Init(0) != 0) return make_error(SDL_GetError());
  session.library_ = true;
  for (const Uint32 subsystem : {SDL_INIT_VIDEO, SDL_INIT_GAMECONTROLLER, SDL_INIT_JOYSTICK}) {
    // Returning here destroys session, whose destructor quits the subsystems already started and
    // then the library.
    if (SDL_InitSubSystem(subsystem) != 0) return make_error(SDL_GetError());
    session.subsystems_ |= subsystem;
  }
  // SDL's handlers are in place now: a quit signal held back during start-up
  // becomes its quit event.
  release_quit_signals();
  return session;
}

}  // namespace corvina
