#version 450
// The CRT shader: a soft horizontal blur along each frame row, dark gaps
// between real scanlines whose width depends on the local brightness, a
// staggered red-green-blue phosphor mask in window pixels and a brightness
// boost, all mixed in linear light.
//
// Its settings are never validated, so every conversion whose result GLSL
// leaves undefined is pinned down here the way WGSL defines it: float to int
// saturates (NaN gives 0) and the integer remainder takes the dividend's
// sign. A blur narrow enough for every tap weight to underflow falls back to
// the nearest column instead of dividing 0 by 0.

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

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

const float HALF_PI = 1.57079633;
const float GAMMA_IN = 2.4;
const float GAMMA_OUT = 2.2;
const int BLUR_TAPS = 2;

vec3 to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(GAMMA_IN)); }

vec3 to_display(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / GAMMA_OUT)); }

// 1 on a line centre, 0 at a distance of one line and beyond.
float scan_weight(float dist_lines, float beam) {
  return pow(max(cos(clamp(dist_lines, -1.0, 1.0) * HALF_PI), 0.0), beam);
}

// The profile averaged over one output pixel's height (three points).
float average_scan_weight(float dist_lines, float beam, float footprint) {
  float h = footprint * 0.5;
  return (scan_weight(dist_lines - h, beam) + scan_weight(dist_lines, beam) +
          scan_weight(dist_lines + h, beam)) / 3.0;
}

vec3 fetch(float col, float row) {
  // Always an exact texel centre: nearest filtering returns that texel, and
  // the clamp-to-edge sampler repeats the edge outside the frame.
  return textureLod(sampler2D(t_frame, s_frame), vec2(col, row) / params.source_size, 0.0).rgb;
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
    sum += to_linear(fetch(col, row)) * w;
    weight_sum += w;
  }
  if (!(weight_sum > 0.0)) {
    return to_linear(fetch(nearest, row));
  }
  return sum / weight_sum;
}

// The blurred colour at a continuous vertical position, blended between the
// two nearest frame rows (full vertical resolution, never quantised to
// scanlines).
vec3 sample_native(float cont_x, float row_cont, float sigma) {
  float row0 = floor(row_cont - 0.5);
  float fy = (row_cont - 0.5) - row0;
  vec3 a = sample_row(cont_x, sigma, row0 + 0.5);
  vec3 b = sample_row(cont_x, sigma, row0 + 1.5);
  return a * (1.0 - fy) + b * fy;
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
  vec2 texel = uv * params.source_size;
  float sigma = max(params.horizontal_blur, 0.03);
  vec3 color_source = sample_native(texel.x, texel.y, sigma);

  float line_coord = texel.y / params.line_height;
  float footprint = fwidth(line_coord);
  float line0 = floor(line_coord - 0.5);
  float dist0 = (line_coord - 0.5) - line0;

  float luma = dot(color_source, vec3(0.2126, 0.7152, 0.0722));
  float brightness = pow(clamp(luma, 0.0, 1.0), 1.0 / GAMMA_OUT);
  float beam = params.scanline_beam * mix(1.0, params.beam_bloom, brightness);
  float w0 = average_scan_weight(dist0, beam, footprint);
  float w1 = average_scan_weight(dist0 - 1.0, beam, footprint);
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
