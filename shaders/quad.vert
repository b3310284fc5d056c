#version 450
// The full-screen quad shared by the frame shader and the CRT shader: four
// vertices drawn as a triangle strip, built from the vertex index alone (no
// vertex buffer). The letterbox comes from the viewport, not from here.
// Vulkan's clip-space y points down, so (-1, -1) is the viewport's top-left
// corner and uv (0, 0) the frame's top-left pixel.

layout(location = 0) out vec2 uv;

const vec2 POSITIONS[4] = vec2[](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, -1.0), vec2(1.0, 1.0));
const vec2 UVS[4] = vec2[](vec2(0.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void main() {
  gl_Position = vec4(POSITIONS[gl_VertexIndex], 0.0, 1.0);
  uv = UVS[gl_VertexIndex];
}
