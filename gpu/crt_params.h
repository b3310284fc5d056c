// The CRT shader's settings and the uniform block the renderer builds from
// them. Pure data and one pure function: no Vulkan here, so the settings
// panel and the configuration code can use these types without the GPU.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvina {

// The nine settings, in the order of the `crt` table's keys. The renderer
// passes them on as given; the front end keeps them within its sliders'
// ranges, as one inf or nan among them turns the shader's picture black.
struct CrtSettings {
  float mask_cell_px = 2.0f;         // width of one phosphor-mask column, output pixels
  float mask_min = 0.6f;             // brightness of the two unlit sub-pixels of a triad
  float mask_strength = 0.35f;       // 0 = no mask
  float scanline_beam = 9.0f;        // exponent of the vertical beam profile
  float scanline_strength = 0.6f;    // 0 = unscanned colour, 1 = fully scanned
  float beam_bloom = 0.66f;          // factor on the beam exponent at full brightness
  float bright_boost = 1.6f;         // brightness multiplier in linear light
  float horizontal_blur = 0.65f;     // standard deviation of the blur, source pixels
  float pixels_per_scanline = 2.0f;  // frame rows per real scanline

  bool operator==(const CrtSettings&) const = default;
};

// The CRT shader's std140 uniform block: twelve 32-bit floats, 48 bytes.
// `pixels_per_scanline` (last in CrtSettings) goes to offset 8 as
// `line_height`, ahead of the eight other settings, which keep their order.
struct CrtParams {
  std::array<float, 2> source_size{};  // frame width and height
  float line_height = 0.0f;
  float mask_cell_px = 0.0f;
  float mask_min = 0.0f;
  float mask_strength = 0.0f;
  float scanline_beam = 0.0f;
  float scanline_strength = 0.0f;
  float beam_bloom = 0.0f;
  float bright_boost = 0.0f;
  float horizontal_blur = 0.0f;
  float padding = 0.0f;  // brings the block to a multiple of 16 bytes
};

static_assert(sizeof(CrtParams) == 48);
static_assert(offsetof(CrtParams, source_size) == 0);
static_assert(offsetof(CrtParams, line_height) == 8);
static_assert(offsetof(CrtParams, mask_cell_px) == 12);
static_assert(offsetof(CrtParams, mask_min) == 16);
static_assert(offsetof(CrtParams, mask_strength) == 20);
static_assert(offsetof(CrtParams, scanline_beam) == 24);
static_assert(offsetof(CrtParams, scanline_strength) == 28);
static_assert(offsetof(CrtParams, beam_bloom) == 32);
static_assert(offsetof(CrtParams, bright_boost) == 36);
static_assert(offsetof(CrtParams, horizontal_blur) == 40);
static_assert(offsetof(CrtParams, padding) == 44);

CrtParams make_crt_params(const CrtSettings& settings, uint32_t frame_width,
                          uint32_t frame_height);

}  // namespace corvina
