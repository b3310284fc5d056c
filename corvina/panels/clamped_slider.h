// Sliders whose value never leaves their range. Dragging a toolkit slider
// stays in range, but a value typed into it (Ctrl+click) is taken as typed
// unless the slider clamps it: -50 made the virtual keyboard a 30-pixel stub,
// and 0 on the scanline ratio (which is divided by) gave an infinite CRT
// setting. ImGuiSliderFlags_AlwaysClamp clamps typed numbers; a NaN would
// pass a clamp (it compares false with both ends), so a non-finite result is
// refused here too, whatever the toolkit's number parser accepts, and the
// value before the edit kept.
#pragma once

namespace corvina {

// The values a slider offers, both ends included.
struct SettingRange {
  float min;
  float max;
};

// `value` clamped to [min, max]; a non-finite value gives `fallback`. For
// values that are about to be saved or divided by.
float clamp_to_range(float value, float min, float max, float fallback);
inline float clamp_to_range(float value, SettingRange range, float fallback) {
  return clamp_to_range(value, range.min, range.max, fallback);
}

// ImGui::SliderFloat over *value, with typed values clamped to [min, max]
// and a typed non-number refused (*value unchanged, no change reported).
// True when the value changed this frame.
bool clamped_slider_float(const char* label, float* value, float min, float max,
                          const char* format = "%.3f");

}  // namespace corvina
