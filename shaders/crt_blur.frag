#version 450
// Second pass of the CRT shader: the horizontal blur along each frame row.
// It depends only on the output column and the frame row, so it is worked
// out once per (window column, frame row) into an image as wide as the
// window and as tall as the frame, instead of for every output pixel of
// every row that reads it. Drawn with the picture's horizontal viewport and
// a vertical viewport of exactly the frame's height, so uv.x matches the
// main pass's and each fragment row is one frame row.
//
// A blur narrow enough for every tap weight to underflow falls back to the
// nearest column instead of dividing 0 by 0.

layout(set = 0, binding = 0) uniform texture2D t_frame;
layout(set = 0, binding = 1) uniform sampler s_frame;

layout(std140, set = 1, binding = 0) uniform CrtParams {
  vec2 source_size;
  float line_height;
  float mask_cell_px;
  float mask_min;
  float mask_strength;
  float scanline_beam;
  float scanline_strength;
  float beam_bloom;
  float bright_boost;
  float horizontal_blur;
  float _padding;
} params;
layout(set = 1, binding = 1) uniform texture2D t_linear;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_blurred;

const int BLUR_TAPS = 2;

// to_linear of the texel whose centre is (col, row) (always an exact texel
// centre): read directly, since nearest filtering at a texel centre returns
// that texel, and clamping the index repeats the edge outside the frame as
// the clamp-to-edge sampler does.
vec3 fetch_linear(float col, float row) {
  ivec2 index = ivec2(clamp(vec2(col, row) - 0.5, vec2(0.0), params.source_size - 1.0));
  return texelFetch(sampler2D(t_linear, s_frame), index, 0).rgb;
}

// Horizontally blurred, linearised colour of one frame row.
vec3 sample_row(float cont_x, float sigma, float row) {
  float nearest = floor(cont_x) + 0.5;
  vec3 sum = vec3(0.0);
  float weight_sum = 0.0;
  for (int k = -BLUR_TAPS; k <= BLUR_TAPS; ++k) {
    float col = nearest + float(k);
    float d = cont_x - col;
    float w = exp(-(d * d) / (2.0 * sigma * sigma));
    sum += fetch_linear(col, row) * w;
    weight_sum += w;
  }
  if (!(weight_sum > 0.0)) {
    return fetch_linear(nearest, row);
  }
  return sum / weight_sum;
}

void main() {
  float cont_x = uv.x * params.source_size.x;
  float sigma = max(params.horizontal_blur, 0.03);
  float row = floor(gl_FragCoord.y) + 0.5;
  out_blurred = vec4(sample_row(cont_x, sigma, row), 1.0);
}
