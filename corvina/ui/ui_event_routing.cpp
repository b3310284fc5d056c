#include "corvina/ui/ui_event_routing.h"

#include <algorithm>
#include <iterator>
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

namespace {

bool contains(const std::vector<SDL_Scancode>& keys, SDL_Scancode key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool contains(const std::vector<uint8_t>& buttons, uint8_t button) {
  return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

bool is_release(const SDL_Event& event) { return event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONUP; }

// ImGui 1.86 releases every key when its window loses the focus (at its next
// frame): what was typed after that in the same frame would be released too.
bool is_focus_loss(const SDL_Event& event) {
  return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
}

}  // namespace

bool is_editing_key_press(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN) return false;
  // Copy, paste, undo, select all...
  if ((event.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0) return true;
  switch (event.key.keysym.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_INSERT:
      return true;
    default:
      return false;
  }
}

void UiEventQueue::push(const SDL_Event& event) { queue_.push_back(event); }

std::vector<SDL_Event> UiEventQueue::take(UiInputLine line) {
  if (line == UiInputLine::TakingFocus && ++focus_wait_frames_ > MAX_FOCUS_WAIT_FRAMES) {
    line = UiInputLine::Ready;
  } else if (line != UiInputLine::TakingFocus) {
    focus_wait_frames_ = 0;
  }
  std::vector<SDL_Event> out;
  if (line == UiInputLine::Closed) {
    // What was typed for a line that is no longer drawn goes nowhere; the
    // releases still go, so that no key or button stays down in ImGui.
    std::copy_if(queue_.begin(), queue_.end(), std::back_inserter(out), is_release);
    queue_.clear();
    for (const SDL_Event& event : out) {
      if (event.type == SDL_KEYUP) std::erase(down_, event.key.keysym.scancode);
    }
    return out;
  }
  std::vector<SDL_Event> kept;
  std::vector<SDL_Scancode> pressed_now;   // presses handed over in this frame
  std::vector<SDL_Scancode> kept_keys;     // keys with a press or release kept back
  std::vector<uint8_t> kept_buttons;       // buttons whose press is kept back
  // Once set, only releases of what ImGui already holds down go in.
  bool frame_full = line == UiInputLine::TakingFocus;
  for (const SDL_Event& event : queue_) {
    const bool is_key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    const SDL_Scancode key = is_key ? event.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
    const bool key_kept = is_key && contains(kept_keys, key);
    if (event.type == SDL_KEYUP && !key_kept && !contains(pressed_now, key)) {
      out.push_back(event);
      std::erase(down_, key);
      continue;
    }
    if (event.type == SDL_MOUSEBUTTONUP && !contains(kept_buttons, event.button.button)) {
      out.push_back(event);
      continue;
    }
    const bool pressed_again = event.type == SDL_KEYDOWN && contains(pressed_now, key);
    if (frame_full || key_kept || pressed_again || event.type == SDL_KEYUP) {
      // A release kept because its press went in this frame holds back
      // nothing else; anything else kept holds back what follows it.
      kept.push_back(event);
      if (is_key) kept_keys.push_back(key);
      if (event.type == SDL_MOUSEBUTTONDOWN) kept_buttons.push_back(event.button.button);
      if (event.type != SDL_KEYUP) frame_full = true;
      continue;
    }
    if (event.type == SDL_KEYDOWN && contains(down_, key)) {
      // Still down in the context: let go of it in this frame, press it in
      // the next.
      SDL_Event release = event;
      release.type = SDL_KEYUP;
      release.key.type = SDL_KEYUP;
      release.key.state = SDL_RELEASED;
      release.key.repeat = 0;
      out.push_back(release);
      std::erase(down_, key);
      kept.push_back(event);
      kept_keys.push_back(key);
      frame_full = true;
      continue;
    }
    out.push_back(event);
    if (event.type == SDL_KEYDOWN) {
      pressed_now.push_back(key);
      down_.push_back(key);
    }
    if (is_editing_key_press(event) || event.type == SDL_MOUSEBUTTONDOWN || is_focus_loss(event)) {
      frame_full = true;
    }
  }
  queue_ = std::move(kept);
  return out;
}

}  // namespace corvina
