#version 450
// The frame shader: the frame texture unchanged, all four channels. The
// sampler filters nearest, so the picture is enlarged by repeating source
// pixels (unevenly at non-integer scales).

layout(set = 0, binding = 0) uniform texture2D t_frame;
layout(set = 0, binding = 1) uniform sampler s_frame;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = texture(sampler2D(t_frame, s_frame), uv);
}
