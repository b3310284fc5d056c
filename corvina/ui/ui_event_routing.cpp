#include "corvina/ui/ui_event_routing.h"

#include <algorithm>
#include <utility>

namespace corvina {

std::optional<uint32_t> ui_event_window_id(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return event.key.windowID;
    case SDL_TEXTINPUT:
      return event.text.windowID;
    case SDL_TEXTEDITING:
      return event.edit.windowID;
    case SDL_MOUSEMOTION:
      return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.windowID;
    case SDL_MOUSEWHEEL:
      return event.wheel.windowID;
    case SDL_WINDOWEVENT:
      return event.window.windowID;
    default:
      return std::nullopt;
  }
}

UiEventTargets ui_event_targets(const SDL_Event& event, const UiWindowIds& ids,
                                bool main_ui_active) {
  UiEventTargets targets;
  if (event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONUP) {
    targets.main = true;
    targets.status = true;
    targets.console = true;
    return targets;
  }
  const std::optional<uint32_t> window = ui_event_window_id(event);
  if (!window) {
    return targets;
  }
  targets.main = main_ui_active && *window == ids.main;
  targets.status = *window == ids.status;
  targets.console = *window == ids.console;
  return targets;
}

SDL_Event ui_event_for_imgui(const SDL_Event& event) {
  SDL_Event copy = event;
  if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) &&
      event.key.keysym.sym == SDLK_KP_ENTER) {
    copy.key.keysym.sym = SDLK_RETURN;
    // ImGui 1.86's SDL back end indexes its key state by scan code.
    copy.key.keysym.scancode = SDL_SCANCODE_RETURN;
  }
  return copy;
}

SDL_Event ui_event_for_window(const SDL_Event& event, uint32_t window_id) {
  SDL_Event copy = ui_event_for_imgui(event);
  if (copy.type == SDL_KEYUP) {
    copy.key.windowID = window_id;
  }
  if (copy.type == SDL_MOUSEBUTTONUP) {
    copy.button.windowID = window_id;
  }
  return copy;
}

bool UiKeyReleaseDelay::hold(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    pressed_.push_back(event.key.keysym.scancode);
    return false;
  }
  if (event.type == SDL_KEYUP &&
      std::find(pressed_.begin(), pressed_.end(), event.key.keysym.scancode) != pressed_.end()) {
    held_.push_back(event);
    return true;
  }
  return false;
}

std::vector<SDL_Event> UiKeyReleaseDelay::take_held() {
  pressed_.clear();
  return std::exchange(held_, {});
}

}  // namespace corvina
