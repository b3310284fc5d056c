// The main window's size setting: x1, x2, x3 (multiples of the 800 x 600
// frame) or desktop fullscreen. A window resized by the user does not change
// the setting; only F1-F4 and the configuration panel do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SDL_Window;

namespace corvina {

enum class ZoomLevel : uint8_t { X1 = 0, X2 = 1, X3 = 2, Fullscreen = 3 };

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// "x1", "x2", "x3", "fullscreen", compared exactly. Absent gives x1 quietly;
// any other text is logged and gives x1.
ZoomLevel parse_default_zoom(const std::optional<std::string>& text);

// The configuration text of a level.
const char* zoom_config_text(ZoomLevel level);

// The windowed size of a level; nothing for fullscreen.
std::optional<WindowSize> zoom_window_size(ZoomLevel level);

// F4: leaves fullscreen for x1 (never back to the size before), or enters it.
ZoomLevel f4_zoom(bool window_is_fullscreen);

// What apply_zoom did: the level in force, and when it is not the level
// asked for (its window does not fit on the screen), the line that says so.
struct AppliedZoom {
  ZoomLevel level = ZoomLevel::X1;
  std::optional<std::string> message;
};

// Fullscreen: desktop fullscreen and nothing else. Windowed: leave
// fullscreen, then the level's size, centred in the display's usable area;
// a level whose window (with its frame) does not fit there gives way to the
// largest smaller one that does, or to x1 shrunk to fit (window_fit.h). A
// refused fullscreen switch is ignored.
AppliedZoom apply_zoom(SDL_Window* window, ZoomLevel level);

}  // namespace corvina
