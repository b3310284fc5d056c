// The CRT fragment shader's arithmetic in double precision, written from the
// shader's description independently of the GLSL, to check both the worked
// values of the description and the GPU's pixels.
#pragma once

#include <array>
#include <functional>

#include "gpu/crt_params.h"

namespace corvina::test {

using Colour = std::array<double, 3>;

// The texture: the texel at (column, row), already clamped to the frame.
using TexelFetch = std::function<Colour(int column, int row)>;

double crt_scan_weight(double dist_lines, double beam);
double crt_average_scan_weight(double dist_lines, double beam, double footprint);
// The five normalised blur weights around cont_x.
std::array<double, 5> crt_blur_weights(double cont_x, double sigma);
// w0 + w1 for a fragment at the given position in scanlines.
double crt_scan_factor(double line_coord, double beam, double footprint);
// The phosphor mask at a window pixel position (fragment coordinates).
Colour crt_mask(const CrtParams& params, double frag_x, double frag_y);

struct CrtFragment {
  double frag_x = 0.0, frag_y = 0.0;  // window position (pixel centres at .5)
  double uv_x = 0.0, uv_y = 0.0;      // position in the picture, 0 .. 1
  double footprint = 0.0;             // fwidth of the scanline coordinate
};

// The output colour (0 .. 1 per channel) of one fragment.
Colour crt_fragment(const CrtParams& params, const TexelFetch& fetch, const CrtFragment& fragment);

}  // namespace corvina::test
