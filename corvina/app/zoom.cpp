/*
 * Maps zoom levels to and from their configuration text and to window sizes, and applies a level
 * to the SDL window. For windowed levels, apply_zoom uses window_fit's room, fit and centring
 * rules, so the window is placed once at the level actually used. Any fallback comes back as a
 * message.
 */
#include "corvina/app/zoom.h"

#include <SDL.h>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/machine/video.h"
#include "corvina/app/window_fit.h"

namespace corvina {

ZoomLevel parse_default_zoom(const std::optional<std::string>& text) {
  if (!text) return ZoomLevel::X1;
  if (*text == "x1") return ZoomLevel::X1;
  if (*text == "x2") return ZoomLevel::X2;
  if (*text == "x3") return ZoomLevel::X3;
  if (*text == "fullscreen") return ZoomLevel::Fullscreen;
  log_message(format("Config: display.default_zoom='{}' not recognized (expected x1, x2, x3 or fullscreen), using x1.",
                     *text));
  return ZoomLevel::X1;
}

const char* zoom_config_text(ZoomLevel level) {
  switch (level) {
    case ZoomLevel::X1: return "x1";
    case ZoomLevel::X2: return "x2";
    case ZoomLevel::X3: return "x3";
    case ZoomLevel::Fullscreen: return "fullscreen";
  }
  // Reached only for a value outside the four enumerators, such as one cast from a uint8_t.
  return "x1";
}

std::optional<WindowSize> zoom_window_size(ZoomLevel level) {
  if (level == ZoomLevel::Fullscreen) return std::nullopt;
  // The factor is the enum value plus one, so X2 gives twice the frame, e.g. 1600 x 1200 for an
  // 800 x 600 frame.
  const int factor = static_cast<int>(level) + 1;
  return WindowSize{factor * FRAME_WIDTH, factor * FRAME_HEIGHT};
}

ZoomLevel f4_zoom(bool window_is_fullscreen) {
  return window_is_fullscreen ? ZoomLevel::X1 : ZoomLevel::Fullscreen;
}

AppliedZoom apply_zoom(SDL_Window* window, ZoomLevel level) {
  const auto size = zoom_window_size(level);
  if (!size) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return AppliedZoom{level, std::nullopt};
  }
  // Fullscreen is left first, so the usable area and size are read and set for the windowed state.
  SDL_SetWindowFullscreen(window, 0);
  const ScreenRect usable = usable_area(window);
  if (usable.width <= 0 || usable.height <= 0) {
    // SDL knows no display to fit on: the level as it is.
    SDL_SetWindowSize(window, size->width, size->height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return AppliedZoom{level, std::nullopt};
  }
  const WindowBorders borders = window_borders(window);
  const ZoomFit fit = fit_zoom(level, room_for_window(usable, borders));
  const ScreenRect placed = centre_window(fit.size, borders, usable);
  SDL_SetWindowSize(window, placed.width, placed.height);
  SDL_SetWindowPosition(window, placed.x, placed.y);
  if (fit.fits) return AppliedZoom{level, std::nullopt};
  return AppliedZoom{fit.level, zoom_fit_message(level, fit)};
}

}  // namespace corvina
