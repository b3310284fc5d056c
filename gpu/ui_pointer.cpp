/*
 * Keeps one context's mouse buttons as bit masks. note_pointer_event sets or clears a bit for each
 * SDL press or release it is given. Once per frame, apply_pointer_buttons turns held-or-pressed
 * into io.MouseDown and then clears the pressed bits.
 */
#include "gpu/ui_pointer.h"

#include <imgui.h>

#include <cfloat>
#include <optional>

namespace corvina {
namespace {

// ImGui's button index for an SDL button (ImGui counts right before middle).
std::optional<int> imgui_button(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return std::nullopt;
  }
}

constexpr int BUTTONS = 3;

}  // namespace

void note_pointer_event(UiPointerButtons& buttons, const SDL_Event& event) {
  if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) return;
  const std::optional<int> button = imgui_button(event.button.button);
  if (!button) return;
  // Left is bit 0 (1), right bit 1 (2), middle bit 2 (4). A release clears only the held bit, so a
  // press and release within one frame still leave the pressed bit set until the next apply.
  const auto bit = static_cast<uint8_t>(1U << *button);
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    buttons.held |= bit;
    buttons.pressed |= bit;
  } else {
    buttons.held &= static_cast<uint8_t>(~bit);
  }
}

void apply_pointer_buttons(UiPointerButtons& buttons, ImGuiIO& io, bool window_has_mouse) {
  for (int i = 0; i < BUTTONS; ++i) {
    io.MouseDown[i] = ((buttons.held | buttons.pressed) & (1U << i)) != 0;
  }
  buttons.pressed = 0;
  if (!window_has_mouse && buttons.held == 0) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

}  // namespace corvina
