/*
 * Turns the main window's drawable width into a clamped scale factor, derives scaled ImGui style
 * values and rounded pixel margins and radii from it, and applies it for one scope. ScopedUiScale
 * saves the context's style, replaces it with a scaled copy and restores it on destruction.
 */
#include "corvina/ui/ui_scale.h"

#include <algorithm>
#include <cmath>

namespace corvina {

float ui_scale(float drawable_width) {
  // For example, 5844.4443 pixels gives 3000 / 3000 + 1 = 2, and 1920 pixels gives about 0.69,
  // which is clamped up to 1.
  const float scale = (drawable_width - 2844.4443f) / 3000.0f + 1.0f;
  // std::clamp would pass a NaN through unchanged, so NaN is caught first.
  if (std::isnan(scale)) {
    return 1.0f;
  }
  return std::clamp(scale, 1.0f, 2.5f);
}

ImGuiStyle scale_style(const ImGuiStyle& style, float factor) {
  ImGuiStyle scaled = style;
  auto times = [factor](ImVec2 size) { return ImVec2(size.x * factor, size.y * factor); };
  scaled.ItemSpacing = times(style.ItemSpacing);
  scaled.FramePadding = times(style.FramePadding);
  scaled.ItemInnerSpacing = times(style.ItemInnerSpacing);
  scaled.CellPadding = times(style.CellPadding);
  scaled.TouchExtraPadding = times(style.TouchExtraPadding);
  scaled.IndentSpacing = style.IndentSpacing * factor;
  scaled.ColumnsMinSpacing = style.ColumnsMinSpacing * factor;
  scaled.GrabMinSize = style.GrabMinSize * factor;
  return scaled;
}

namespace {

float round_clamped(float value, float low, float high) {
  // std::round rounds halves away from zero.
  const float rounded = std::round(value);
  // A NaN product would survive std::clamp, so it becomes 0 instead.
  if (std::isnan(rounded)) {
    return 0.0f;
  }
  return std::clamp(rounded, low, high);
}

}  // namespace

float scaled_margin(float points, float scale) {
  return round_clamped(points * scale, -128.0f, 127.0f);
}

float scaled_radius(float points, float scale) {
  return round_clamped(points * scale, 0.0f, 255.0f);
}

// saved_ is copied before the style changes, so scaling starts from the unscaled style and the
// destructor restores it exactly.
ScopedUiScale::ScopedUiScale(float scale) : saved_(ImGui::GetStyle()) {
  ImGui::GetStyle() = scale_style(saved_, scale);
  ImGui::SetWindowFontScale(scale);
}

ScopedUiScale::~ScopedUiScale() { ImGui::GetStyle() = saved_; }

}  // namespace corvina
