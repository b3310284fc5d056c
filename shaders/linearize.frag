#version 450
// First pass of the CRT shader: every frame texel turned into linear light
// once (to_linear of the CRT shader), into a float image of the frame's size,
// so that the CRT pass, which reads each texel about ten times per output
// pixel, does not raise each read to the power 2.4 again. Drawn with a
// viewport of exactly the frame's size, so each fragment is one texel.

layout(set = 0, binding = 0) uniform texture2D t_frame;
layout(set = 0, binding = 1) uniform sampler s_frame;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_linear;

const float GAMMA_IN = 2.4;

vec3 to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(GAMMA_IN)); }

void main() {
  vec3 texel = texelFetch(sampler2D(t_frame, s_frame), ivec2(gl_FragCoord.xy), 0).rgb;
  out_linear = vec4(to_linear(texel), 1.0);
}
