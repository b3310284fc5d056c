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

#include <cstddef>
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

// What a context's one-line input (the console's, the quick command bar's)
// is doing in this frame, as far as typing into it goes.
enum class UiInputLine {
  Ready,        // has the keyboard focus, or the context has no such line
  TakingFocus,  // asked for the focus and does not have it yet
  Closed,       // not drawn: its window or panel is closed
};

// The events of one ImGui context, handed to it a frame's worth at a time so
// that what is typed reaches its fields whole and in order. ImGui 1.86 reads
// its input once per frame, which loses keys in three ways that a quick
// typist (40 ms a key) or a busy machine runs into:
// - it reads key state, not key strokes: a press and its release in one
//   frame's batch cancel out, and two presses of a key count as one;
// - its text field takes the frame's typed characters before the frame's
//   editing keys: "Return b" in one frame would submit the b with the line;
// - characters and keys that arrive while a field is not active are gone,
//   and a field given the focus by code becomes active only one frame later
//   and drops what is typed in that frame: the keys typed just after Return,
//   F10 or F11 would go nowhere.
// So a release waits for the next frame when its press went in this one, a
// frame's events end after an editing key or a button press (the rest wait
// for the next frame), and while the context's line is taking the focus
// nothing but releases goes in. A press of a key that the context still
// holds down goes in only after a release of its own, a frame earlier: SDL's
// X11 back end takes a quick release followed by the next press of the key
// for the host's key repeat and drops it, so a second Return typed quickly
// arrived as a repeat while ImGui still held the first one down, and was no
// press at all. The program's own handling of every event is not delayed.
class UiEventQueue {
 public:
  // An event for this context, addressed to its window.
  void push(const SDL_Event& event);
  // The events to hand to the context before its next frame, oldest first.
  std::vector<SDL_Event> take(UiInputLine line);
  size_t size() const { return queue_.size(); }

  // A line that has not taken the focus after this many frames (a field
  // that cannot be shown) no longer holds the typing back.
  static constexpr int MAX_FOCUS_WAIT_FRAMES = 100;

 private:
  std::vector<SDL_Event> queue_;
  int focus_wait_frames_ = 0;
  // Keys whose press the context has had and whose release it has not.
  std::vector<SDL_Scancode> down_;
};

// A key press that a text field acts on (Return, BackSpace, the arrows, Tab,
// a Ctrl shortcut...), as opposed to one that only types a character.
bool is_editing_key_press(const SDL_Event& event);

}  // namespace corvina
