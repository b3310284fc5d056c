#include "corvina/ui/panel_placement.h"

#include <imgui_internal.h>

namespace corvina {
namespace {

// Keys in the window's ImGuiStorage (which holds 32-bit ints): whether a
// counter was stored at all, and its two halves. Hashed like widget IDs, so a
// clash with a widget's own entry is as unlikely as one between widgets.
ImGuiID placed_key() { return ImHashStr("panel_placement.placed"); }
ImGuiID low_key() { return ImHashStr("panel_placement.counter_low"); }
ImGuiID high_key() { return ImHashStr("panel_placement.counter_high"); }

int low_half(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }
int high_half(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value >> 32)); }

}  // namespace

ImGuiCond panel_placement(const char* title, uint64_t layout_counter) {
  ImGuiWindow* window = ImGui::FindWindowByName(title);
  if (window == nullptr) {
    return ImGuiCond_Always;
  }
  const ImGuiStorage& storage = window->StateStorage;
  const bool placed_for_this_counter = storage.GetBool(placed_key()) &&
                                       storage.GetInt(low_key()) == low_half(layout_counter) &&
                                       storage.GetInt(high_key()) == high_half(layout_counter);
  if (placed_for_this_counter) {
    return ImGuiCond_FirstUseEver;
  }
  // As ImGui does for a new window: hidden for one frame, in which its
  // contents are laid out at the new width, so that its fitted height is
  // known before a position given by its bottom edge is applied (the
  // keyboard's). Begin counts this down before it looks at it, so 2 hides
  // exactly this frame.
  window->HiddenFramesCannotSkipItems = 2;
  return ImGuiCond_Always;
}

void remember_panel_placement(uint64_t layout_counter) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  storage->SetBool(placed_key(), true);
  storage->SetInt(low_key(), low_half(layout_counter));
  storage->SetInt(high_key(), high_half(layout_counter));
}

}  // namespace corvina
