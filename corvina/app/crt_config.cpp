#include "corvina/app/crt_config.h"

namespace corvina {

CrtSettings crt_settings_from_config(const CrtConfig& crt) {
  CrtSettings settings;
  settings.mask_cell_px = crt.mask_cell_px.value_or(2.0F);
  settings.mask_min = crt.mask_min.value_or(0.6F);
  settings.mask_strength = crt.mask_strength.value_or(0.35F);
  settings.scanline_beam = crt.scanline_beam.value_or(9.0F);
  settings.scanline_strength = crt.scanline_strength.value_or(0.6F);
  settings.beam_bloom = crt.beam_bloom.value_or(0.66F);
  settings.bright_boost = crt.bright_boost.value_or(1.6F);
  settings.horizontal_blur = crt.horizontal_blur.value_or(0.65F);
  settings.pixels_per_scanline = crt.pixels_per_scanline.value_or(2.0F);
  return settings;
}

bool crt_enabled_at_startup(const CrtConfig& crt) { return crt.enabled_at_startup.value_or(false); }

}  // namespace corvina
