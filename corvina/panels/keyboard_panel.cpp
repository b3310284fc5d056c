#include "corvina/panels/keyboard_panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corvina {
namespace {

MatrixPosition position_of(const VirtualKeyRect& key) {
  return {static_cast<uint8_t>(key.line), key.bit};
}

bool same(const MatrixPosition& a, const MatrixPosition& b) { return a.row == b.row && a.bit == b.bit; }

// What the pointer did to one key this frame, OR-ed over every rectangle of
// its matrix position (the two halves of Return, the two Shift keys).
struct KeyLook {
  bool down = false;
  bool hovered = false;
};

struct KeyboardLooks {
  std::array<std::array<KeyLook, 8>, KEYBOARD_LINES> by_position{};

  KeyLook& operator[](const MatrixPosition& position) { return by_position.at(position.row).at(position.bit); }
};

void outline_rect(ImDrawList& draw, const ImVec2& min, const ImVec2& max, const KeyLook& look) {
  if (look.down) {
    draw.AddRect(min, max, KEY_DOWN_OUTLINE, KEY_OUTLINE_ROUNDING, 0, KEY_OUTLINE_WIDTH);
  } else if (look.hovered) {
    draw.AddRect(min, max, KEY_HOVER_OUTLINE, KEY_OUTLINE_ROUNDING, 0, KEY_OUTLINE_WIDTH);
  }
}

void outline_polygon(ImDrawList& draw, const std::array<ImVec2, 8>& points, const KeyLook& look) {
  if (!look.down && !look.hovered) {
    return;
  }
  draw.AddPolyline(points.data(), static_cast<int>(points.size()), look.down ? KEY_DOWN_OUTLINE : KEY_HOVER_OUTLINE,
                   ImDrawFlags_Closed, KEY_OUTLINE_WIDTH);
}

}  // namespace

std::array<ImVec2, 8> return_outline_points(const ImVec2& upper_min, const ImVec2& upper_max,
                                            const ImVec2& lower_min, const ImVec2& lower_max) {
  return {{
      {upper_min.x, upper_min.y},
      {upper_max.x, upper_min.y},
      {upper_max.x, upper_max.y},
      {lower_max.x, upper_max.y},
      {lower_max.x, lower_max.y},
      {lower_min.x, lower_max.y},
      {lower_min.x, upper_max.y},
      {upper_min.x, upper_max.y},
  }};
}

void draw_keyboard_panel(KeyboardPanelState& state, VirtualKeySet& held, bool& release) {
  if (!state.texture.has_value()) {
    ImGui::TextUnformatted(KEYBOARD_DECODE_FAILURE_TEXT);
    return;
  }

  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float k = width / static_cast<float>(KEYBOARD_PICTURE_WIDTH);
  const ImVec2 size(width, static_cast<float>(KEYBOARD_PICTURE_HEIGHT) * k);
  // ImGui::Image allocates the rectangle and adds an item with no identity,
  // so the picture itself takes no clicks.
  ImGui::Image(*state.texture, size);
  const ImVec2 origin = ImGui::GetItemRectMin();

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  KeyboardLooks looks;
  std::array<ImRect, VIRTUAL_KEY_COUNT> screen_rects{};

  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    const VirtualKeyRect& key = VIRTUAL_KEY_RECTS[i];
    const ImRect bb(ImVec2(origin.x + key.x0 * k, origin.y + key.y0 * k),
                    ImVec2(origin.x + key.x1 * k, origin.y + key.y1 * k));
    screen_rects[i] = bb;
    // The identity mixes the window's id stack with the table index, so the
    // same key in a fresh window (new layout counter) is a new item.
    const ImGuiID id = window->GetID(static_cast<int>(i));
    bool hovered = false;
    bool pointer_held = false;
    bool clicked = false;
    // ItemAdd keeps the layout cursor where it is: the keys lie over the
    // picture, which already took its room.
    if (ImGui::ItemAdd(bb, id)) {
      clicked = ImGui::ButtonBehavior(bb, id, &hovered, &pointer_held);
    }

    const MatrixPosition position = position_of(key);
    bool down = false;
    if (same(position, VIRTUAL_SHIFT) || same(position, VIRTUAL_CONTROL)) {
      if (clicked) {
        if (state.latched_keys.erase(position) == 0) {
          state.latched_keys.insert(position);
        }
      }
      down = state.latched_keys.contains(position);
    } else if (same(position, VIRTUAL_CAPS_LOCK)) {
      if (clicked) {
        state.caps_lock_on = !state.caps_lock_on;
        held.insert(position);
      }
      down = state.caps_lock_on;
    } else {
      if (clicked) {
        release = true;
      }
      down = pointer_held;
      if (pointer_held) {
        held.insert(position);
      }
    }

    KeyLook& look = looks[position];
    look.down = look.down || down;
    look.hovered = look.hovered || hovered;
  }

  ImDrawList& draw = *ImGui::GetWindowDrawList();
  std::array<size_t, 2> return_parts{};
  size_t return_count = 0;
  for (size_t i = 0; i < VIRTUAL_KEY_RECTS.size(); ++i) {
    const MatrixPosition position = position_of(VIRTUAL_KEY_RECTS[i]);
    if (same(position, VIRTUAL_RETURN)) {
      if (return_count < return_parts.size()) {
        return_parts[return_count] = i;
      }
      ++return_count;
      continue;
    }
    outline_rect(draw, screen_rects[i].Min, screen_rects[i].Max, looks[position]);
  }
  if (return_count == 2) {
    const ImRect& upper = screen_rects[return_parts[0]];
    const ImRect& lower = screen_rects[return_parts[1]];
    outline_polygon(draw, return_outline_points(upper.Min, upper.Max, lower.Min, lower.Max), looks[VIRTUAL_RETURN]);
  }
}

VirtualKeySet keyboard_panel_pass(KeyboardPanelState& state) {
  VirtualKeySet held = state.latched_keys;
  bool release = false;
  draw_keyboard_panel(state, held, release);
  if (release) {
    for (const MatrixPosition& modifier : {VIRTUAL_SHIFT, VIRTUAL_CONTROL}) {
      state.latched_keys.erase(modifier);
      held.erase(modifier);
    }
  }
  return held;
}

float keyboard_window_default_width(float drawable_width, float drawable_height, float keyboard_size) {
  const float nine_tenths = 0.9f * drawable_width;
  const float by_height = drawable_height * std::clamp(keyboard_size, 0.0f, 1.0f) / KEYBOARD_PICTURE_ASPECT;
  // std::clamp passes a NaN through; std::min would then pick by argument
  // order, so the NaN case is spelled out.
  if (std::isnan(by_height)) {
    return nine_tenths;
  }
  return std::min(nine_tenths, by_height);
}

}  // namespace corvina
