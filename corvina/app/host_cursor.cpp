/*
 * host_cursor_shape picks the wish of the window under the pointer, and HostCursors::show makes
 * all nine system cursors on its first accepted call, then switches SDL's cursor only when the
 * shape differs from the one last set. The cursor table and current_ are the state kept between
 * frames; the destructor frees whichever cursors were made.
 */
#include "corvina/app/host_cursor.h"

namespace corvina {
namespace {

// The lower bound rejects ImGuiMouseCursor_None (-1), the upper any value past the table.
bool is_shape(ImGuiMouseCursor shape) { return shape >= 0 && shape < ImGuiMouseCursor_COUNT; }

// The system cursor for each ImGui shape, in ImGuiMouseCursor order.
constexpr SDL_SystemCursor SYSTEM_CURSORS[ImGuiMouseCursor_COUNT] = {
    SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_SIZEALL,
    SDL_SYSTEM_CURSOR_SIZENS,  SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENESW,
    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_HAND,    SDL_SYSTEM_CURSOR_NO,
};
// Ties each table position to its enumerator value, so a reordered enum stops the build instead of
// indexing the wrong cursor.
static_assert(ImGuiMouseCursor_Arrow == 0 && ImGuiMouseCursor_TextInput == 1 &&
              ImGuiMouseCursor_ResizeAll == 2 && ImGuiMouseCursor_ResizeNS == 3 &&
              ImGuiMouseCursor_ResizeEW == 4 && ImGuiMouseCursor_ResizeNESW == 5 &&
              ImGuiMouseCursor_ResizeNWSE == 6 && ImGuiMouseCursor_Hand == 7 &&
              ImGuiMouseCursor_NotAllowed == 8 && ImGuiMouseCursor_COUNT == 9);

}  // namespace

ImGuiMouseCursor host_cursor_shape(PointerWindow pointer, const UiCursorWishes& wishes) {
  ImGuiMouseCursor wish = ImGuiMouseCursor_Arrow;
  switch (pointer) {
    case PointerWindow::Main: wish = wishes.main; break;
    case PointerWindow::Status: wish = wishes.status; break;
    case PointerWindow::Console: wish = wishes.console; break;
    case PointerWindow::None: break;
  }
  // For example a None wish over the console window gives Arrow, not a hidden cursor.
  return is_shape(wish) ? wish : ImGuiMouseCursor_Arrow;
}

HostCursors::~HostCursors() {
  for (SDL_Cursor* cursor : cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  }
}

void HostCursors::show(ImGuiMouseCursor shape) {
  // current_ starts at -1, so the first valid shape always goes through; calling again with the
  // same shape each frame does nothing.
  if (!is_shape(shape) || shape == current_) return;
  if (!made_) {
    // Set before making the cursors, so creation is tried once only; cursors that failed stay
    // nullptr for good.
    made_ = true;
    for (int i = 0; i < ImGuiMouseCursor_COUNT; ++i) cursors_[i] = SDL_CreateSystemCursor(SYSTEM_CURSORS[i]);
  }
  SDL_Cursor* cursor = cursors_[shape];
  // A failed shape leaves current_ at the shape set earlier.
  if (cursor == nullptr) return;
  // Changes the shape only: a hidden cursor stays hidden.
  SDL_SetCursor(cursor);
  current_ = shape;
}

}  // namespace corvina
