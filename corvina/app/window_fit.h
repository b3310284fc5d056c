// Keeping the program's windows on the screen: a window it opens, shows or
// resizes is shrunk to the display's usable area (the screen less panels and
// docks, SDL_GetDisplayUsableBounds) and moved, as little as possible, so
// that its frame, title bar included, lies within it. A zoom level whose
// window does not fit gives way to the largest level that does (or to x1
// shrunk to the area), and says so.
//
// The rules are pure functions of rectangles; usable_area, window_borders
// and keep_window_on_screen read and set SDL's view of the window and the
// display (apply_zoom, zoom.h, uses them for the main window's levels).
#pragma once

#include <optional>
#include <string>

#include "corvina/app/zoom.h"

struct SDL_Window;

namespace corvina {

// A rectangle in screen pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The window manager's frame around a window's client area (title bar on
// top); all 0 without a window manager.
struct WindowBorders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// The client area that fits in `usable` with `borders` around it (each side
// at least 1).
WindowSize room_for_window(const ScreenRect& usable, const WindowBorders& borders);

// `client` shrunk to the room and moved as little as possible so that its
// frame lies within `usable`; unchanged when it already does.
ScreenRect fit_window(const ScreenRect& client, const WindowBorders& borders, const ScreenRect& usable);

// A client area of `size` (shrunk to the room) centred in `usable` with its
// frame.
ScreenRect centre_window(WindowSize size, const WindowBorders& borders, const ScreenRect& usable);

// The windowed size a zoom level gets in `room`: its own when it fits, else
// the largest smaller level's that fits, else x1's shrunk to the room.
struct ZoomFit {
  ZoomLevel level = ZoomLevel::X1;  // the level whose size is used
  WindowSize size;
  bool fits = true;  // false: `level` is not the level asked for, or shrunk
};
ZoomFit fit_zoom(ZoomLevel wanted, WindowSize room);

// The on-screen message when the window asked for does not fit:
// "x3 (2400 x 1800) does not fit on this screen: using x2 (1600 x 1200)", or
// "... using 1200 x 700" when even x1 had to be shrunk.
std::string zoom_fit_message(ZoomLevel wanted, const ZoomFit& fit);

// SDL side. The usable area of the display the window is on, and the
// window's borders (0 when SDL cannot tell).
ScreenRect usable_area(SDL_Window* window);
WindowBorders window_borders(SDL_Window* window);

// Shrinks and moves the window (when needed) so that it lies within its
// display's usable area.
void keep_window_on_screen(SDL_Window* window);

}  // namespace corvina
