// The host mouse cursor's shape over the program's windows: the text cursor
// over input fields, resize arrows over window edges, as each window's
// Dear ImGui context asks (ImGui::GetMouseCursor).
//
// SDL has one cursor for all windows, and every window has a context of its
// own. Their SDL back ends would each set that cursor in every frame from
// their own wish, wherever the pointer is, so the window drawn last would
// win, and they would show the cursor that the main window hides while no
// panel is open. So the back ends keep their hands off
// (ImGuiConfigFlags_NoMouseCursorChange) and the main loop sets the shape
// once a frame, after all passes, from the wish of the window under the
// pointer. Showing and hiding stays the main loop's own rule.
#pragma once

#include <SDL.h>
#include <imgui.h>

#include <array>
#include <cstdint>

namespace corvina {

enum class PointerWindow : uint8_t { None, Main, Status, Console };

// Each window's wish at the end of its pass this frame; Arrow for a window
// whose pass did not run.
struct UiCursorWishes {
  ImGuiMouseCursor main = ImGuiMouseCursor_Arrow;
  ImGuiMouseCursor status = ImGuiMouseCursor_Arrow;
  ImGuiMouseCursor console = ImGuiMouseCursor_Arrow;
};

// The wish of the window under the pointer; Arrow elsewhere, and for a wish
// of no cursor or one out of range (hiding is not the contexts' call).
ImGuiMouseCursor host_cursor_shape(PointerWindow pointer, const UiCursorWishes& wishes);

// SDL's system cursors for the shapes ImGui names, made on first use (after
// SDL's video has started) and freed with the owner (before SDL quits).
class HostCursors {
 public:
  HostCursors() = default;
  HostCursors(const HostCursors&) = delete;
  HostCursors& operator=(const HostCursors&) = delete;
  ~HostCursors();

  // Makes `shape` SDL's cursor when it is not already; a shape SDL cannot
  // make (a video driver without cursors) leaves the cursor as it is.
  void show(ImGuiMouseCursor shape);

 private:
  std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT> cursors_{};
  bool made_ = false;
  ImGuiMouseCursor current_ = -1;
};

}  // namespace corvina
