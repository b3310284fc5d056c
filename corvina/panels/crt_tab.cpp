/*
 * Draws the CRT Shader tab over the settings the caller hands in, and turns those settings into
 * the saved crt table. Each frame, draw_crt_shader_tab runs the eight sliders in kSliders, taking
 * each slider's range from CRT_SETTINGS through range_of, then the scanline ratio row with its PAL
 * button, the startup box and the two buttons. Edits go straight into the CrtSettings reference.
 * Save passes the settings through crt_settings_in_range before crt_config_from_settings copies
 * them into a CrtConfig for save_crt_section.
 */
#include "corvina/panels/crt_tab.h"

#include <imgui.h>

#include "base/applog.h"
#include "base/check.h"
#include "base/text_format.h"
#include "config/config_save.h"
#include "corvina/panels/clamped_slider.h"
#include "corvina/panels/config_text.h"

namespace corvina {
namespace {

// Pairs a slider's label with the CrtSettings member it edits, so a single loop draws all eight
// sliders through the member pointer.
struct CrtSlider {
  const char* label;
  float CrtSettings::*field;
};

// Screen order, which is not the field order (strength before minimum).
constexpr CrtSlider kSliders[] = {
    {"Mask cell size (px)", &CrtSettings::mask_cell_px},
    {"Mask strength", &CrtSettings::mask_strength},
    {"Mask min brightness", &CrtSettings::mask_min},
    {"Scanline beam width", &CrtSettings::scanline_beam},
    {"Scanline strength", &CrtSettings::scanline_strength},
    {"Beam bloom (bright)", &CrtSettings::beam_bloom},
    {"Brightness boost", &CrtSettings::bright_boost},
    {"Horizontal blur (px)", &CrtSettings::horizontal_blur},
};

// Searches the nine CRT_SETTINGS entries linearly by member pointer, once per slider per frame, so
// the sliders and crt_settings_in_range use one set of bounds.
SettingRange range_of(float CrtSettings::*field) {
  for (const CrtSetting& setting : CRT_SETTINGS) {
    if (setting.field == field) return setting.range;
  }
  CHECK(false && "every CRT slider's field is one of CRT_SETTINGS");
  return {};
}

// ImGui 1.86 has 16-bit characters, so the target emoji is drawn: two rings
// and a centre dot in the space left at the start of the button's label.
bool pal_button() {
  const float icon = ImGui::GetFontSize();
  const std::string label = "      PAL##pal_button";
  const bool clicked = ImGui::Button(label.c_str());
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  // The centre sits half an icon past the left frame padding and halfway down the button: with a
  // 16 px font and 4 px padding it is 12 px right of the button's left edge.
  const ImVec2 centre(min.x + ImGui::GetStyle().FramePadding.x + icon / 2, (min.y + max.y) / 2);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 red = IM_COL32(220, 50, 50, 255);
  const ImU32 white = IM_COL32(240, 240, 240, 255);
  // Drawn largest first, so each smaller disc covers the middle of the one before it: radii of
  // 0.48, 0.33 and 0.18 of the font size, in red, white and red.
  draw->AddCircleFilled(centre, icon * 0.48f, red);
  draw->AddCircleFilled(centre, icon * 0.33f, white);
  draw->AddCircleFilled(centre, icon * 0.18f, red);
  return clicked;
}

}  // namespace

std::string pal_tooltip_text() {
  return format("Theoretical value for a PAL screen: {}", shortest_decimal(1.0f));
}

void draw_scanline_ratio_slider(CrtSettings& settings) {
  // The slider edits the ratio, not the setting: pixels_per_scanline 2 shows 1, 4 shows 0.5, and
  // 0.5 shows 4.
  float ratio = 2.0f / settings.pixels_per_scanline;
  // Narrower than the other sliders, so the PAL button fits on the row.
  ImGui::SetNextItemWidth(ImGui::GetFontSize() * 7.0f);
  // Clamped, so a typed 0 or -1 never becomes an infinite or negative
  // setting.
  if (clamped_slider_float("Real scanlines per CPC pixel row", &ratio, SCANLINE_RATIO_RANGE.min,
                           SCANLINE_RATIO_RANGE.max)) {
    // The slider's clamp keeps ratio within 0.5 to 4, so this writes a value from 0.5 to 4, the
    // range CRT_SETTINGS gives pixels_per_scanline.
    settings.pixels_per_scanline = 2.0f / ratio;
  }
  ImGui::SameLine();
  // Writes the setting directly; the slider above already computed its ratio this frame, so it
  // shows 1 from the next frame.
  if (pal_button()) {
    settings.pixels_per_scanline = 2.0f;
  }
  // IsItemHovered tests the last item submitted, which is the PAL button, so this check must stay
  // right after pal_button.
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", pal_tooltip_text().c_str());
  }
}

CrtSettings crt_settings_in_range(const CrtSettings& settings) {
  // A default-constructed CrtSettings supplies the built-in value that replaces a setting
  // clamp_to_range rejects.
  const CrtSettings defaults;
  CrtSettings checked = settings;
  for (const CrtSetting& setting : CRT_SETTINGS) {
    // Reads from the input and writes to the copy: mask_strength 1.7 becomes 1, and scanline_beam
    // 0.2 becomes 1.
    checked.*setting.field = clamp_to_range(settings.*setting.field, setting.range, defaults.*setting.field);
  }
  return checked;
}

CrtConfig crt_config_from_settings(const CrtSettings& in_force, bool enabled_at_startup) {
  // Whatever reached the settings (a value typed before the sliders
  // clamped, a hand-edited file), only values the tab can show are saved.
  const CrtSettings settings = crt_settings_in_range(in_force);
  // Every CrtConfig field is assigned, so each optional in the saved table holds a value.
  CrtConfig crt;
  crt.mask_cell_px = settings.mask_cell_px;
  crt.mask_min = settings.mask_min;
  crt.mask_strength = settings.mask_strength;
  crt.scanline_beam = settings.scanline_beam;
  crt.scanline_strength = settings.scanline_strength;
  crt.beam_bloom = settings.beam_bloom;
  crt.bright_boost = settings.bright_boost;
  crt.horizontal_blur = settings.horizontal_blur;
  crt.pixels_per_scanline = settings.pixels_per_scanline;
  crt.enabled_at_startup = enabled_at_startup;
  return crt;
}

void save_crt_settings(const CrtSettings& settings, bool enabled_at_startup) {
  // A failure is only logged; the settings in force stay unchanged either way.
  const ConfigResult<void> saved = save_crt_section(crt_config_from_settings(settings, enabled_at_startup));
  if (saved.ok()) {
    log_message("CRT settings saved to config.toml");
  } else {
    log_message(format("Could not save CRT settings: {}", config_error_message(saved.error())));
  }
}

void draw_crt_buttons(const ConfigPanelState& state, CrtSettings& settings) {
  if (ImGui::Button("Reset to defaults")) {
    settings = CrtSettings{};
  }
  ImGui::SameLine();
  if (ImGui::Button("Save")) {
    save_crt_settings(settings, state.crt_enabled_at_startup);
  }
}

void draw_crt_shader_tab(ConfigPanelState& state, CrtSettings& settings) {
  // Each slider's return value is not needed, because the slider writes through the member pointer
  // straight into settings.
  for (const CrtSlider& slider : kSliders) {
    const SettingRange range = range_of(slider.field);
    clamped_slider_float(slider.label, &(settings.*slider.field), range.min, range.max);
  }
  draw_scanline_ratio_slider(settings);
  ImGui::Checkbox("Enable at startup", &state.crt_enabled_at_startup);
  draw_crt_buttons(state, settings);
}

}  // namespace corvina
