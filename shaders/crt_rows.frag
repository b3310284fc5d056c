#version 450
// Third pass of the CRT shader: everything that depends only on the output
// row, worked out once per window row instead of once per output pixel. The
// target is two texels wide and as tall as the window; drawn with the
// picture's vertical viewport, so uv.y and the derivative of the scanline
// coordinate match the main pass's.
//
// Texel 0: row0 and fy of the vertical blend between the two nearest frame
// rows, then the log2 of the beam profile's cosine at dist0 - h and dist0.
// Texel 1: the same at dist0 + h, then at dist0 - 1 - h, dist0 - 1 and
// dist0 - 1 + h (h is half the output pixel's footprint in scanlines). The
// main pass raises each cosine to the fragment's own beam exponent as
// exp2(beam * log2(cosine)); a cosine of 0 is stored as NO_BEAM and the main
// pass gives it pow(0, beam).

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

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_row;

const float HALF_PI = 1.57079633;
const float NO_BEAM = -3.0e38;

// log2 of the base of the vertical beam profile pow(base, beam): 1 on a
// line centre, 0 at a distance of one line and beyond.
float log_scan_base(float dist_lines) {
  float base = max(cos(clamp(dist_lines, -1.0, 1.0) * HALF_PI), 0.0);
  return base == 0.0 ? NO_BEAM : log2(base);
}

void main() {
  float row_cont = uv.y * params.source_size.y;
  float row0 = floor(row_cont - 0.5);
  float fy = (row_cont - 0.5) - row0;

  float line_coord = row_cont / params.line_height;
  float footprint = fwidth(line_coord);
  float line0 = floor(line_coord - 0.5);
  float dist0 = (line_coord - 0.5) - line0;
  float h = footprint * 0.5;
  float dist1 = dist0 - 1.0;

  if (gl_FragCoord.x < 1.0) {
    out_row = vec4(row0, fy, log_scan_base(dist0 - h), log_scan_base(dist0));
  } else {
    out_row = vec4(log_scan_base(dist0 + h), log_scan_base(dist1 - h), log_scan_base(dist1),
                   log_scan_base(dist1 + h));
  }
}
