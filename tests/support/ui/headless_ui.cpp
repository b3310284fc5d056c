/*
 * Runs Dear ImGui without a window or renderer. HeadlessUi owns a private context, and its input
 * methods write to that context's IO through io(), which makes it current first. frame() runs
 * NewFrame, the caller's drawing and Render. It then clears the inputs meant for one frame: wheel
 * movement and tapped keys. It can shift the vertices by an amount taken from the environment. The
 * free helpers search the resulting draw data's vertices by colour.
 */
#include "support/ui/headless_ui.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corvina/ui/ui_fonts.h"

namespace corvina::test {
namespace {

// A number from the environment, read the same whatever the locale; 0 when
// absent or not a number.
template <typename Number>
Number number_from_environment(const char* name) {
  const char* text = std::getenv(name);
  Number value{};
  if (text == nullptr) return value;
  // from_chars ignores the locale. It accepts a numeric prefix, so "12abc" reads as 12.
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
  return error == std::errc() ? value : Number{};
}

}  // namespace

HeadlessUi::HeadlessUi(ImVec2 display_size, float delta_time) {
  // The outer context is saved so that the destructor can make it current again.
  previous_ = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  configure_ui_io(io);
  io.DisplaySize = display_size;
  io.DeltaTime = delta_time;
  io.BackendPlatformName = "corvina headless test";
  // An identity key map lets ImGuiKey values index KeysDown directly, as set_key and frame do.
  for (int key = 0; key < ImGuiKey_COUNT; ++key) {
    io.KeyMap[key] = key;
  }
  // What a renderer does when it uploads the atlas; the pixels are not used.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // ImGui needs the font atlas built and given a texture ID before NewFrame.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  // Away from every widget until a test moves it.
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  vertex_jitter_ = number_from_environment<float>(kVertexJitterVariable);
  // The pattern is at least 1, so pattern - 1 in jitter_vertices is never negative; absent or 0
  // gives 1.
  jitter_pattern_ = std::max(1, number_from_environment<int>(kVertexJitterPatternVariable));
}

HeadlessUi::~HeadlessUi() {
  ImGui::DestroyContext(context_);
  if (previous_ != nullptr && previous_ != context_) {
    ImGui::SetCurrentContext(previous_);
  }
}

ImGuiIO& HeadlessUi::io() {
  ImGui::SetCurrentContext(context_);
  return ImGui::GetIO();
}

void HeadlessUi::set_display_size(ImVec2 size) { io().DisplaySize = size; }

void HeadlessUi::set_delta_time(float seconds) { io().DeltaTime = seconds; }

void HeadlessUi::move_mouse(ImVec2 position) { io().MousePos = position; }

void HeadlessUi::set_mouse_button(int button, bool down) {
  // Out-of-range buttons are ignored.
  if (button >= 0 && button < IM_ARRAYSIZE(io().MouseDown)) {
    io().MouseDown[button] = down;
  }
}

// Wheel movement adds up until the next frame() clears it.
void HeadlessUi::scroll_wheel(float lines) { io().MouseWheel += lines; }

// Press and release fall in separate frames, because ImGui reports a click only when the button
// goes down in one frame and up in a later one.
void HeadlessUi::click(ImVec2 position, const std::function<void()>& draw) {
  move_mouse(position);
  set_mouse_button(0, true);
  frame(draw);
  set_mouse_button(0, false);
  frame(draw);
}

void HeadlessUi::set_key(ImGuiKey key, bool down) {
  if (key >= 0 && key < ImGuiKey_COUNT) {
    io().KeysDown[key] = down;
  }
}

// The key stays down for exactly the next frame(), which releases it after Render.
void HeadlessUi::tap_key(ImGuiKey key) {
  set_key(key, true);
  tapped_keys_.push_back(key);
}

void HeadlessUi::set_modifiers(bool ctrl, bool shift, bool alt) {
  ImGuiIO& state = io();
  state.KeyCtrl = ctrl;
  state.KeyShift = shift;
  state.KeyAlt = alt;
}

void HeadlessUi::type_text(std::string_view utf8) {
  // The copy supplies the terminating NUL that a string_view need not have.
  const std::string text(utf8);
  io().AddInputCharactersUTF8(text.c_str());
}

ImDrawData* HeadlessUi::frame(const std::function<void()>& draw) {
  ImGui::SetCurrentContext(context_);
  ImGui::NewFrame();
  if (draw) {
    draw();
  }
  ImGui::Render();
  ImGuiIO& state = ImGui::GetIO();
  // Cleared only after Render, so these inputs count for exactly one frame.
  state.MouseWheel = 0.0f;
  state.MouseWheelH = 0.0f;
  for (ImGuiKey key : tapped_keys_) {
    state.KeysDown[key] = false;
  }
  tapped_keys_.clear();
  ImDrawData* data = ImGui::GetDrawData();
  // The jitter changes the draw data that is returned, after ImGui has laid it out.
  if (vertex_jitter_ != 0.0f) jitter_vertices(data, vertex_jitter_, jitter_pattern_);
  return data;
}

void HeadlessUi::frames(int count, const std::function<void()>& draw) {
  for (int i = 0; i < count; ++i) {
    frame(draw);
  }
}

namespace {

template <typename Visit>
void for_each_vertex(const ImDrawData* data, Visit visit) {
  // Invalid or null draw data visits nothing.
  if (data == nullptr || !data->Valid) {
    return;
  }
  for (int list = 0; list < data->CmdListsCount; ++list) {
    const ImDrawList* draw_list = data->CmdLists[list];
    for (const ImDrawVert& vertex : draw_list->VtxBuffer) {
      visit(vertex);
    }
  }
}

}  // namespace

// Each distinct colour is numbered in order of first appearance. Patterns 1 to 3 pick bit 0, 1 or
// 2 of that number, and 4 to 6 pick the same bits reversed; 7 repeats 1. A set bit moves the
// vertex diagonally by +pixels, a clear one by -pixels. With pattern 2, colours 0 and 1 move back
// and 2 and 3 move forward; pattern 5 swaps those directions.
void jitter_vertices(ImDrawData* data, float pixels, int pattern) {
  if (data == nullptr || !data->Valid) return;
  const int bit = (pattern - 1) % 3;
  const bool reversed = ((pattern - 1) / 3) % 2 != 0;
  std::vector<ImU32> colours;  // in order of first appearance
  for (int list = 0; list < data->CmdListsCount; ++list) {
    for (ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
      auto known = std::find(colours.begin(), colours.end(), vertex.col);
      if (known == colours.end()) known = colours.insert(colours.end(), vertex.col);
      const auto number = static_cast<size_t>(known - colours.begin());
      const bool forward = (((number >> bit) & 1) != 0) != reversed;
      const float step = forward ? pixels : -pixels;
      vertex.pos.x += step;
      vertex.pos.y += step;
    }
  }
}

bool drew_colour(const ImDrawData* data, ImU32 colour) {
  return colour_bounds(data, colour).count > 0;
}

// Bounds are inclusive and only vertex positions are tested, not the area the triangles cover.
bool drew_colour_in(const ImDrawData* data, ImU32 colour, ImVec2 min, ImVec2 max) {
  bool found = false;
  for_each_vertex(data, [&](const ImDrawVert& vertex) {
    if (vertex.col == colour && vertex.pos.x >= min.x && vertex.pos.y >= min.y &&
        vertex.pos.x <= max.x && vertex.pos.y <= max.y) {
      found = true;
    }
  });
  return found;
}

// count stays 0 when the colour is absent; check it before using min and max.
VertexBounds colour_bounds(const ImDrawData* data, ImU32 colour) {
  VertexBounds bounds;
  for_each_vertex(data, [&](const ImDrawVert& vertex) {
    if (vertex.col != colour) {
      return;
    }
    if (bounds.count == 0) {
      bounds.min = vertex.pos;
      bounds.max = vertex.pos;
    } else {
      bounds.min = ImVec2(std::min(bounds.min.x, vertex.pos.x), std::min(bounds.min.y, vertex.pos.y));
      bounds.max = ImVec2(std::max(bounds.max.x, vertex.pos.x), std::max(bounds.max.y, vertex.pos.y));
    }
    ++bounds.count;
  });
  return bounds;
}

}  // namespace corvina::test
