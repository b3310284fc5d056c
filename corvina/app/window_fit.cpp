/*
 * Pure rectangle arithmetic decides window size and position, and a thin SDL layer reads the
 * display and frame and applies the result. Sizes are first clamped to the room the frame leaves
 * in the usable area. fit_window then moves the existing position as little as possible, while
 * centre_window centres the window.
 */
#include "corvina/app/window_fit.h"

#include <SDL.h>

#include <algorithm>

#include "base/text_format.h"

namespace corvina {
namespace {

// The position along one axis that keeps [position, position + length) and
// its borders within [low, high), moving it as little as possible (to the
// low end when it cannot fit, so the title bar and left edge stay visible).
int clamp_position(int position, int length, int border_before, int border_after, int low, int high) {
  // Example: usable 0 to 1920, borders 10 each side, length 800 give first 10 and last 1110;
  // position -50 becomes 10, 1500 becomes 1110, and 300 stays.
  const int first = low + border_before;
  const int last = high - border_after - length;
  return std::max(first, std::min(position, last));
}

}  // namespace

WindowSize room_for_window(const ScreenRect& usable, const WindowBorders& borders) {
  // max(1, ...) keeps each side positive even when the frame is larger than the usable area.
  return WindowSize{std::max(1, usable.width - borders.left - borders.right),
                    std::max(1, usable.height - borders.top - borders.bottom)};
}

ScreenRect fit_window(const ScreenRect& client, const WindowBorders& borders, const ScreenRect& usable) {
  const WindowSize room = room_for_window(usable, borders);
  ScreenRect fitted;
  fitted.width = std::clamp(client.width, 1, room.width);
  fitted.height = std::clamp(client.height, 1, room.height);
  fitted.x = clamp_position(client.x, fitted.width, borders.left, borders.right, usable.x, usable.x + usable.width);
  fitted.y =
      clamp_position(client.y, fitted.height, borders.top, borders.bottom, usable.y, usable.y + usable.height);
  return fitted;
}

ScreenRect centre_window(WindowSize size, const WindowBorders& borders, const ScreenRect& usable) {
  const WindowSize room = room_for_window(usable, borders);
  ScreenRect centred;
  centred.width = std::clamp(size.width, 1, room.width);
  centred.height = std::clamp(size.height, 1, room.height);
  // Integer division leaves an odd spare pixel on the far side, e.g. room 1000 and width 801 give
  // an offset of 99.
  centred.x = usable.x + borders.left + (room.width - centred.width) / 2;
  centred.y = usable.y + borders.top + (room.height - centred.height) / 2;
  return centred;
}

ZoomFit fit_zoom(ZoomLevel wanted, WindowSize room) {
  // Counts down through the enum values, so it relies on X1 to X3 being 0 to 2; fullscreen has no
  // size and is passed over.
  for (int level = static_cast<int>(wanted); level >= 0; --level) {
    const ZoomLevel candidate = static_cast<ZoomLevel>(level);
    const std::optional<WindowSize> size = zoom_window_size(candidate);
    if (size && size->width <= room.width && size->height <= room.height) {
      return ZoomFit{candidate, *size, candidate == wanted};
    }
  }
  // Even x1 is too big: each axis is clipped to the room, e.g. room 700 x 500 against 800 x 600
  // gives 700 x 500.
  const WindowSize x1 = *zoom_window_size(ZoomLevel::X1);
  return ZoomFit{ZoomLevel::X1, WindowSize{std::min(x1.width, room.width), std::min(x1.height, room.height)}, false};
}

std::string zoom_fit_message(ZoomLevel wanted, const ZoomFit& fit) {
  const WindowSize asked = zoom_window_size(wanted).value_or(WindowSize{});
  const std::optional<WindowSize> level_size = zoom_window_size(fit.level);
  // The level's name is shown only when the size used is that level's own; a shrunk x1 appears as
  // bare dimensions.
  const std::string used = level_size && *level_size == fit.size
                               ? format("{} ({} x {})", zoom_config_text(fit.level), fit.size.width, fit.size.height)
                               : format("{} x {}", fit.size.width, fit.size.height);
  return format("{} ({} x {}) does not fit on this screen: using {}", zoom_config_text(wanted), asked.width,
                asked.height, used);
}

ScreenRect usable_area(SDL_Window* window) {
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0) display = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  // Falls back to the whole display bounds when the usable bounds fail; when both fail, the
  // all-zero rectangle is what callers treat as no display.
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 && SDL_GetDisplayBounds(display, &bounds) != 0) {
    return ScreenRect{0, 0, 0, 0};
  }
  return ScreenRect{bounds.x, bounds.y, bounds.w, bounds.h};
}

WindowBorders window_borders(SDL_Window* window) {
  WindowBorders borders;
  if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0) {
    return WindowBorders{};
  }
  return borders;
}

void keep_window_on_screen(SDL_Window* window) {
  const ScreenRect usable = usable_area(window);
  if (usable.width <= 0 || usable.height <= 0) return;  // SDL knows no display: leave the window alone
  ScreenRect client;
  SDL_GetWindowPosition(window, &client.x, &client.y);
  SDL_GetWindowSize(window, &client.width, &client.height);
  const ScreenRect fitted = fit_window(client, window_borders(window), usable);
  if (fitted.width != client.width || fitted.height != client.height) {
    SDL_SetWindowSize(window, fitted.width, fitted.height);
  }
  if (fitted.x != client.x || fitted.y != client.y) {
    SDL_SetWindowPosition(window, fitted.x, fitted.y);
  }
}

}  // namespace corvina
