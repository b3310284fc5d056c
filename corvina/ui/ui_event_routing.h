// Which of the three windows' ImGui contexts an SDL event is offered to. The
// SDL back end of ImGui does not look at window ids, so the main loop routes:
// an event goes to the context of the window it names; the main window's
// context only while its user interface is up (a panel open). A key release
// goes to every context whatever window it names: ImGui 1.86 keeps its own
// key state, so a release that a context never sees leaves the key stuck in
// it (pressed in the console window, released after switching windows).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace corvina {

struct UiWindowIds {
  uint32_t main = 0;
  uint32_t status = 0;
  uint32_t console = 0;
};

struct UiEventTargets {
  bool main = false;
  bool status = false;
  bool console = false;
  friend bool operator==(const UiEventTargets&, const UiEventTargets&) = default;
};

// The window an event belongs to, for the kinds ImGui's SDL back end reads
// (keys, text, mouse, wheel, window events); nothing for the others (quit,
// joystick, drops...), which no context needs.
std::optional<uint32_t> ui_event_window_id(const SDL_Event& event);

UiEventTargets ui_event_targets(const SDL_Event& event, const UiWindowIds& ids,
                                bool main_ui_active);

// The event as the ImGui contexts see it: keypad Enter becomes Return (key
// code and scan code), so keypad Enter submits input lines. The program's
// own handling keeps the original event.
SDL_Event ui_event_for_imgui(const SDL_Event& event);

}  // namespace corvina
