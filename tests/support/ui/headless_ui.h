// A headless Dear ImGui context for panel tests: no window, no GPU, no
// backend. It is set up like every window of the program (configure_ui_io:
// the same fonts, no imgui.ini, no gamepad navigation), has its font atlas
// built, a display size and a fixed time step, and takes scripted input:
// pointer position, buttons, wheel, keys and typed text.
//
// Input is applied to the next frame, as a platform backend would: call the
// input functions, then frame(). A key tapped with tap_key is down during
// the next frame and released before the one after, so IsKeyPressed sees it
// exactly once; mouse clicks work the same way through click().
//
// ImGui keeps a new window hidden for its first frame while it measures
// itself, and hovering uses the previous frame's windows: run a frame or two
// before clicking or focusing.
//
// Keys: io.KeyMap maps each ImGuiKey_ to its own index in io.KeysDown, so a
// test names keys as ImGuiKey_Enter, ImGuiKey_Tab...
//
// Positions out of the toolkit are not the same on every processor. Debian's
// ImGui is built with SSE and takes the normals of its anti-aliased edges
// from the approximate reciprocal square root (rsqrtss, relative error up to
// 1.5 x 2^-12), whose low bits differ between processor makers and
// generations: a vertex of an anti-aliased shape moves by up to a few
// thousandths of a pixel from one machine to another (53.499981 in place of
// 53.5 on a Xeon). So every check on a position or size that the toolkit
// computed allows kUiSlack beyond what it means to allow, and is never
// asserted exactly on its limit. The project's own arithmetic (the geometry
// functions the views call) stays exact.
//
// To see that the checks hold without a second machine, the suite runs each
// panel test binary six times more with CORVINA_UI_VERTEX_JITTER set to a
// number of pixels and CORVINA_UI_VERTEX_JITTER_PATTERN to 1..6: frame()
// then moves every vertex of its draw data by that much, down and right or
// up and left, all vertices of one colour the same way. The colours are
// numbered in the order they first appear in the frame; pattern p moves a
// colour forward when bit (p - 1) % 3 of its number is set, patterns 4-6
// the other way round. So any two of a frame's first eight colours move
// apart in one pattern and towards each other in another, and every colour
// moves both ways: a check that sits on its limit (a text's edge against its
// box's, a fill against the window's edge) fails in one of the runs.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace corvina::test {

// What a check on a toolkit position or size allows beyond its meaning.
inline constexpr float kUiSlack = 0.01f;

// The checking runs' settings (tests/support/ui/ui_support.cmake).
inline constexpr const char* kVertexJitterVariable = "CORVINA_UI_VERTEX_JITTER";
inline constexpr const char* kVertexJitterPatternVariable = "CORVINA_UI_VERTEX_JITTER_PATTERN";

class HeadlessUi {
 public:
  explicit HeadlessUi(ImVec2 display_size = ImVec2(800.0f, 600.0f),
                      float delta_time = 1.0f / 60.0f);
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;
  // Destroys the context; the previously current context is made current
  // again when it was another one.
  ~HeadlessUi();

  ImGuiContext* context() const { return context_; }
  // The context's IO (the context is made current first).
  ImGuiIO& io();

  void set_display_size(ImVec2 size);
  void set_delta_time(float seconds);

  // Pointer: position in pixels (display coordinates), buttons 0 = left,
  // 1 = right, 2 = middle; the wheel is added to the next frame only.
  void move_mouse(ImVec2 position);
  void set_mouse_button(int button, bool down);
  void scroll_wheel(float lines);
  // Moves the pointer, presses the left button for one frame and releases
  // it for the next; runs both frames with `draw`.
  void click(ImVec2 position, const std::function<void()>& draw);

  // Keys: held until released, or down for exactly the next frame (tap).
  void set_key(ImGuiKey key, bool down);
  void tap_key(ImGuiKey key);
  void set_modifiers(bool ctrl, bool shift, bool alt);
  // UTF-8 text typed before the next frame.
  void type_text(std::string_view utf8);

  // One whole frame: NewFrame, draw(), Render(). Returns the frame's draw
  // data (valid until the next frame), for tests that look at what was
  // drawn, its vertices jittered when the run asks for it. Releases tapped
  // keys afterwards.
  ImDrawData* frame(const std::function<void()>& draw);
  // Runs `count` frames with the same drawing.
  void frames(int count, const std::function<void()>& draw);

 private:
  ImGuiContext* context_ = nullptr;
  ImGuiContext* previous_ = nullptr;
  std::vector<ImGuiKey> tapped_keys_;
  std::vector<int> clicked_buttons_;
  float vertex_jitter_ = 0.0f;     // pixels, from kVertexJitterVariable
  int jitter_pattern_ = 1;         // from kVertexJitterPatternVariable
};

// Moves every vertex of `data` by `pixels` (or its opposite) along both
// axes, the way chosen by `pattern` (1-6) and its colour, as above.
void jitter_vertices(ImDrawData* data, float pixels, int pattern);

// Draw-data queries, for tests that check what a view drew.

// True when some draw list holds a vertex of exactly this colour (IM_COL32,
// alpha included), anywhere or inside [min, max] in display coordinates;
// useful to find the red activity dot or a panel fill. Anti-aliased fringes
// have alpha 0 and never match an opaque colour.
bool drew_colour(const ImDrawData* data, ImU32 colour);
bool drew_colour_in(const ImDrawData* data, ImU32 colour, ImVec2 min, ImVec2 max);

// The bounding box of every vertex of one colour; width and height are 0
// when none was drawn.
struct VertexBounds {
  ImVec2 min{0.0f, 0.0f};
  ImVec2 max{0.0f, 0.0f};
  int count = 0;
};
VertexBounds colour_bounds(const ImDrawData* data, ImU32 colour);

}  // namespace corvina::test
