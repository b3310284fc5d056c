// Which of the three windows' ImGui contexts an SDL event is offered to. The
// SDL back end of ImGui does not look at window ids, so the main loop routes:
// an event goes to the context of the window it names; the main window's
// context only while its user interface is up (a panel open). A key release
// goes to every context whatever window it names: ImGui 1.86 keeps its own
// key state, so a release that a context never sees leaves the key stuck in
// it (pressed in the console window, released after switching windows). A
// mouse button release does too, since each context keeps its own buttons
// (gpu/ui_pointer.h): a button pressed in a window whose panel then closed
// is not left down there.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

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

// The same, addressed to one window: a key or button release meant for
// every context carries that window's id, since each renderer takes only its
// own window's events.
SDL_Event ui_event_for_window(const SDL_Event& event, uint32_t window_id);

// ImGui 1.86 reads key state once per frame: a press and its release that
// arrive in the same batch of events (a quick tap, or xdotool's "key") would
// cancel out before ImGui looked, and Enter would never submit. Such a
// release is held back from the contexts until the next frame's batch; the
// program's own handling still gets it at once.
class UiKeyReleaseDelay {
 public:
  // Called for each polled event before it is offered to the contexts:
  // true when it is a release to hold back.
  bool hold(const SDL_Event& event);
  // At the start of a frame's batch: the releases held in the previous one,
  // to be offered now.
  std::vector<SDL_Event> take_held();

 private:
  std::vector<SDL_Scancode> pressed_;
  std::vector<SDL_Event> held_;
};

}  // namespace corvina
