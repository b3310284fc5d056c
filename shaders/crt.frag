#version 450
// The CRT shader: a soft horizontal blur along each frame row, dark gaps
// between real scanlines whose width depends on the local brightness, a
// staggered red-green-blue phosphor mask in window pixels and a brightness
// boost, all mixed in linear light.
//
// Work that does not depend on the whole fragment position is done by
// earlier passes of the frame: the linearize pass puts each frame texel into
// linear light; the blur pass (crt_blur.frag) blurs each frame row once per
// window column into t_blurred; the rows pass (crt_rows.frag) works out per
// window row the vertical blend and the beam profile's cosines into t_rows.
// This pass blends two blurred rows, raises the cosines to the fragment's
// beam exponent and applies scanlines, mask, boost and output gamma.
//
// Its settings are never validated, so every conversion whose result GLSL
// leaves undefined is pinned down here the way WGSL defines it: float to int
// saturates (NaN gives 0) and the integer remainder takes the dividend's
// sign.

layout(set = 0, binding = 0) uniform texture2D t_frame;
layout(set = 0, binding = 1) uniform sampler s_frame;

layout(std140, set = 1, binding = 0) uniform CrtParams {
  vec2 source_size;  // frame width and height in source pixels
  float line_height; // frame rows per real scanline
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
layout(set = 1, binding = 2) uniform texture2D t_blurred;
layout(set = 1, binding = 3) uniform texture2D t_rows;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

const float GAMMA_OUT = 2.2;
const float NO_BEAM = -3.0e38;  // as in crt_rows.frag: a cosine of 0

vec3 to_display(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / GAMMA_OUT)); }

// pow(cosine, beam) from the stored log2 of the cosine; zero_weight is
// pow(0, beam), the same for all six points of a fragment.
float scan_weight(float log_base, float beam, float zero_weight) {
  return log_base == NO_BEAM ? zero_weight : exp2(beam * log_base);
}

// The blurred colour of frame row `row` (clamped to the frame, as the
// clamp-to-edge sampler repeats the edge row) under this window column.
vec3 blurred_row(int column, float row) {
  int index = int(clamp(row, 0.0, params.source_size.y - 1.0));
  return texelFetch(sampler2D(t_blurred, s_frame), ivec2(column, index), 0).rgb;
}

int saturating_int(float value) {
  if (isnan(value)) {
    return 0;
  }
  // 2147483520 is the largest float below 2^31.
  return int(clamp(value, -2147483648.0, 2147483520.0));
}

// Remainder with the dividend's sign, for a positive divisor.
int truncated_remainder(int a, int b) {
  uint magnitude = a < 0 ? uint(-(a + 1)) + 1u : uint(a);
  int r = int(magnitude % uint(b));
  return a < 0 ? -r : r;
}

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 row_a = texelFetch(sampler2D(t_rows, s_frame), ivec2(0, pixel.y), 0);
  vec4 row_b = texelFetch(sampler2D(t_rows, s_frame), ivec2(1, pixel.y), 0);

  // The blurred colour at the fragment's continuous vertical position,
  // blended between the two nearest frame rows (full vertical resolution,
  // never quantised to scanlines).
  float row0 = row_a.x;
  float fy = row_a.y;
  vec3 a = blurred_row(pixel.x, row0);
  vec3 b = blurred_row(pixel.x, row0 + 1.0);
  vec3 color_source = a * (1.0 - fy) + b * fy;

  float luma = dot(color_source, vec3(0.2126, 0.7152, 0.0722));
  float brightness = pow(clamp(luma, 0.0, 1.0), 1.0 / GAMMA_OUT);
  float beam = params.scanline_beam * mix(1.0, params.beam_bloom, brightness);
  // The profile averaged over the output pixel's height (three points) for
  // the scanline above and the one below.
  float zero_weight = pow(0.0, beam);
  float w0 = (scan_weight(row_a.z, beam, zero_weight) + scan_weight(row_a.w, beam, zero_weight) +
              scan_weight(row_b.x, beam, zero_weight)) / 3.0;
  float w1 = (scan_weight(row_b.y, beam, zero_weight) + scan_weight(row_b.z, beam, zero_weight) +
              scan_weight(row_b.w, beam, zero_weight)) / 3.0;
  float scan_factor = w0 + w1;
  vec3 color_scanned = color_source * scan_factor;
  vec3 color = mix(color_source, color_scanned, params.scanline_strength);

  // The mask is anchored to the window's pixels, not to the picture.
  int out_x = saturating_int(floor(gl_FragCoord.x / params.mask_cell_px));
  int out_y = saturating_int(floor(gl_FragCoord.y / params.mask_cell_px));
  int stagger = truncated_remainder(out_y, 2);
  int phase = truncated_remainder(out_x + stagger, 3);
  vec3 mask_color;
  if (phase == 0) {
    mask_color = vec3(1.0, params.mask_min, params.mask_min);
  } else if (phase == 1) {
    mask_color = vec3(params.mask_min, 1.0, params.mask_min);
  } else {
    mask_color = vec3(params.mask_min, params.mask_min, 1.0);
  }
  vec3 mask = mix(vec3(1.0), mask_color, params.mask_strength);

  vec3 final_color = to_display(color * mask * params.bright_boost);
  out_color = vec4(final_color, 1.0);
}
