#version 450
// User images in the ImGui overlay (the keyboard picture and the like):
// the same vertex layout and projection as ImGui's own Vulkan back end, which
// in version 1.86 draws every command with its font texture only.

layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;

layout(push_constant) uniform Projection {
  vec2 scale;
  vec2 translate;
} projection;

layout(location = 0) out vec4 color;
layout(location = 1) out vec2 uv;

void main() {
  color = in_color;
  uv = in_uv;
  gl_Position = vec4(in_position * projection.scale + projection.translate, 0.0, 1.0);
}
