// The main window's user-interface scale: 1 for any window up to about
// 2844 pixels wide, 1 more for every further 3000 pixels, at most 2.5. The
// quick command bar, the on-screen message and the configuration window
// multiply their sizes by it; the status and console windows are not scaled.
#pragma once

#include <imgui.h>

namespace corvina {

// clamp((drawable_width - 2844.4443) / 3000 + 1, 1.0, 2.5); a width that is
// not a number gives 1.
float ui_scale(float drawable_width);

// A copy of `style` with the spacing that goes with text multiplied by
// `factor`: item spacing, frame padding (buttons and fields, hence their
// height), inner item spacing (icon and label gaps), cell padding, the touch
// padding (minimum interactive size), the indent, column spacing and the
// slider grab. Window padding, scroll-bar size, popup and tooltip sizes,
// rounding and borders are left alone. ImGuiStyle holds no font size:
// ScopedUiScale scales the current window's font with it.
ImGuiStyle scale_style(const ImGuiStyle& style, float factor);

// A scaled margin: rounded to the nearest integer (halves away from zero),
// clamped to -128..127. A scaled corner radius: the same, clamped to 0..255.
float scaled_margin(float points, float scale);
float scaled_radius(float points, float scale);

// Inside an ImGui window: replaces the context's style by scale_style(style,
// scale) and sets the window's font scale; the destructor puts the style
// back (the font scale belongs to the window and ends with it).
class ScopedUiScale {
 public:
  explicit ScopedUiScale(float scale);
  ScopedUiScale(const ScopedUiScale&) = delete;
  ScopedUiScale& operator=(const ScopedUiScale&) = delete;
  ~ScopedUiScale();

 private:
  ImGuiStyle saved_;
};

}  // namespace corvina
