/*
 * Keeps slider values inside their range: clamp_to_range for stored values, clamped_slider_float
 * around ImGui's slider, both refusing non-finite numbers.
 */
#include "corvina/panels/clamped_slider.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace corvina {

float clamp_to_range(float value, float min, float max, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, min, max);
}

bool clamped_slider_float(const char* label, float* value, float min, float max, const char* format) {
  // Saved so a typed non-finite value can be undone.
  const float before = *value;
  if (!ImGui::SliderFloat(label, value, min, max, format, ImGuiSliderFlags_AlwaysClamp)) return false;
  if (!std::isfinite(*value)) {
    *value = before;
    return false;
  }
  *value = std::clamp(*value, min, max);
  return true;
}

}  // namespace corvina
