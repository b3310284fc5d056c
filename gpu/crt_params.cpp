/*
 * Builds the CRT shader's uniform block from the user's settings and the frame's size, copying
 * each setting into its slot; the renderer calls this at creation and whenever the settings
 * change.
 */
#include "gpu/crt_params.h"

namespace corvina {

CrtParams make_crt_params(const CrtSettings& settings, uint32_t frame_width,
                          uint32_t frame_height) {
  CrtParams params;
  // The frame's size in pixels as floats: a 320 x 200 frame gives {320.0, 200.0}.
  params.source_size = {static_cast<float>(frame_width), static_cast<float>(frame_height)};
  params.line_height = settings.pixels_per_scanline;
  params.mask_cell_px = settings.mask_cell_px;
  params.mask_min = settings.mask_min;
  params.mask_strength = settings.mask_strength;
  params.scanline_beam = settings.scanline_beam;
  params.scanline_strength = settings.scanline_strength;
  params.beam_bloom = settings.beam_bloom;
  params.bright_boost = settings.bright_boost;
  params.horizontal_blur = settings.horizontal_blur;
  params.padding = 0.0f;
  return params;
}

}  // namespace corvina
