/*
 * Computes one CRT fragment's colour in double precision. crt_fragment blurs the two source rows
 * either side of the fragment across five Gaussian taps in linear light and blends them by the
 * vertical fraction. It then scales the result by a two-scanline factor, whose beam width follows
 * brightness, and by a staggered phosphor mask, before returning to display gamma. The scan, blur
 * and mask helpers are also exported so their worked values can be checked alone.
 */
#include "crt_reference.h"

#include <algorithm>
#include <cmath>

namespace corvina::test {

namespace {

constexpr double HALF_PI = 1.57079633;
// Linear at 2.4, display at 2.2: a flat grey 0.5 with no scanlines or mask comes back as
// 0.5^(2.4/2.2), about 0.469.
constexpr double GAMMA_IN = 2.4;
constexpr double GAMMA_OUT = 2.2;
// Two taps each side give five weights, indexed k + BLUR_TAPS.
constexpr int BLUR_TAPS = 2;

// Negative channels are clamped to zero so pow never gets a negative base.
Colour to_linear(const Colour& c) {
  return {std::pow(std::max(c[0], 0.0), GAMMA_IN), std::pow(std::max(c[1], 0.0), GAMMA_IN),
          std::pow(std::max(c[2], 0.0), GAMMA_IN)};
}

Colour to_display(const Colour& c) {
  return {std::pow(std::max(c[0], 0.0), 1.0 / GAMMA_OUT),
          std::pow(std::max(c[1], 0.0), 1.0 / GAMMA_OUT),
          std::pow(std::max(c[2], 0.0), 1.0 / GAMMA_OUT)};
}

Colour sample_row(const CrtParams& params, const TexelFetch& fetch, double cont_x, double sigma,
                  double row) {
  const std::array<double, 5> weights = crt_blur_weights(cont_x, sigma);
  // Centre of the texel holding cont_x: 10.7 gives 10.5.
  const double nearest = std::floor(cont_x) + 0.5;
  const int width = static_cast<int>(params.source_size[0]);
  const int height = static_cast<int>(params.source_size[1]);
  // Clamping the row and columns repeats border texels, so row0 of -1 above the first row reads
  // row 0.
  const int texel_row = std::clamp(static_cast<int>(std::floor(row)), 0, height - 1);
  Colour sum{0.0, 0.0, 0.0};
  for (int k = -BLUR_TAPS; k <= BLUR_TAPS; ++k) {
    const int column = std::clamp(static_cast<int>(std::floor(nearest + k)), 0, width - 1);
    const Colour linear = to_linear(fetch(column, texel_row));
    for (int c = 0; c < 3; ++c) {
      sum[c] += linear[c] * weights[k + BLUR_TAPS];
    }
  }
  return sum;
}

}  // namespace

double crt_scan_weight(double dist_lines, double beam) {
  // Distances beyond one line clamp to cos(pi/2), so weight is zero there: 0.5 lines at beam 9
  // gives 0.7071^9, about 0.0442.
  return std::pow(std::max(std::cos(std::clamp(dist_lines, -1.0, 1.0) * HALF_PI), 0.0), beam);
}

double crt_average_scan_weight(double dist_lines, double beam, double footprint) {
  // Averages the centre and both half-footprint ends to spread the beam over the fragment's
  // extent.
  const double h = footprint * 0.5;
  return (crt_scan_weight(dist_lines - h, beam) + crt_scan_weight(dist_lines, beam) +
          crt_scan_weight(dist_lines + h, beam)) /
         3.0;
}

std::array<double, 5> crt_blur_weights(double cont_x, double sigma) {
  const double nearest = std::floor(cont_x) + 0.5;
  std::array<double, 5> weights{};
  double total = 0.0;
  for (int k = -BLUR_TAPS; k <= BLUR_TAPS; ++k) {
    const double d = cont_x - (nearest + k);
    // Sigma 0.03 makes a one-texel tap exp(-555), leaving only the centre weight.
    weights[k + BLUR_TAPS] = std::exp(-(d * d) / (2.0 * sigma * sigma));
    total += weights[k + BLUR_TAPS];
  }
  for (double& weight : weights) {
    weight /= total;
  }
  return weights;
}

double crt_scan_factor(double line_coord, double beam, double footprint) {
  // Sums the scanline at or above and the one below: line_coord 0.25 gives line0 -1, dist0 0.75
  // and -0.25.
  const double line0 = std::floor(line_coord - 0.5);
  const double dist0 = (line_coord - 0.5) - line0;
  return crt_average_scan_weight(dist0, beam, footprint) +
         crt_average_scan_weight(dist0 - 1.0, beam, footprint);
}

Colour crt_mask(const CrtParams& params, double frag_x, double frag_y) {
  const long out_x = static_cast<long>(std::floor(frag_x / params.mask_cell_px));
  const long out_y = static_cast<long>(std::floor(frag_y / params.mask_cell_px));
  // Phase steps 0, 1, 2 per cell along x and shifts by one on odd cell rows, staggering the
  // triads.
  const long phase = (out_x + out_y % 2) % 3;
  const double m = params.mask_min;
  const Colour mask_colour = phase == 0   ? Colour{1.0, m, m}
                             : phase == 1 ? Colour{m, 1.0, m}
                                          : Colour{m, m, 1.0};
  Colour mask{};
  for (int c = 0; c < 3; ++c) {
    // Strength 0 leaves 1; mask_min 0.6 at strength 0.35 gives 0.86.
    mask[c] = 1.0 + (mask_colour[c] - 1.0) * params.mask_strength;
  }
  return mask;
}

Colour crt_fragment(const CrtParams& params, const TexelFetch& fetch, const CrtFragment& fragment) {
  const double texel_x = fragment.uv_x * params.source_size[0];
  const double texel_y = fragment.uv_y * params.source_size[1];
  // The floor keeps the Gaussian's denominator above zero for zero or negative blur settings.
  const double sigma = std::max(static_cast<double>(params.horizontal_blur), 0.03);

  const double row0 = std::floor(texel_y - 0.5);
  const double fy = (texel_y - 0.5) - row0;
  const Colour a = sample_row(params, fetch, texel_x, sigma, row0 + 0.5);
  const Colour b = sample_row(params, fetch, texel_x, sigma, row0 + 1.5);
  Colour source{};
  for (int c = 0; c < 3; ++c) {
    source[c] = a[c] * (1.0 - fy) + b[c] * fy;
  }

  const double line_coord = texel_y / params.line_height;
  const double luma = source[0] * 0.2126 + source[1] * 0.7152 + source[2] * 0.0722;
  const double brightness = std::pow(std::clamp(luma, 0.0, 1.0), 1.0 / GAMMA_OUT);
  const double beam =
      params.scanline_beam * (1.0 + (params.beam_bloom - 1.0) * brightness);
  const double scan_factor = crt_scan_factor(line_coord, beam, fragment.footprint);
  const Colour mask = crt_mask(params, fragment.frag_x, fragment.frag_y);
  Colour out{};
  for (int c = 0; c < 3; ++c) {
    const double scanned = source[c] * scan_factor;
    // Scanline strength 0 keeps the source, 1 applies the full scan factor.
    const double colour = source[c] + (scanned - source[c]) * params.scanline_strength;
    out[c] = colour * mask[c] * params.bright_boost;
  }
  return to_display(out);
}

}  // namespace corvina::test
