// The virtual keyboard panel: the body of the main window's "Virtual
// keyboard" window (F7). It paints the keyboard picture scaled to the
// window's width (the picture's aspect ratio kept), tests the pointer against
// VIRTUAL_KEY_RECTS, keeps Shift and Control latched between clicks, taps
// Caps Lock for one frame while toggling an indicator, outlines keys that are
// down (yellow) or hovered (translucent white), and reports the keyboard-
// matrix positions held this frame.
//
// It never touches the keyboard matrix: the window's host hands the held set
// back to the main loop, which presses and releases the positions that
// entered or left the set. Typing a shifted character is: click Shift (it
// latches), click the key; releasing an ordinary key with a click releases
// both latched modifiers in that same frame.
//
// The Caps Lock indicator follows clicks only; it is not kept in step with
// the CPC's own Caps Lock state (the firmware keeps that in RAM).
#pragma once

#include <imgui.h>

#include <array>
#include <optional>

#include "core/chips/keyboard.h"
#include "corvina/panels/virtual_key_rects.h"
#include "corvina/panels/virtual_key_set.h"

namespace corvina {

inline constexpr MatrixPosition VIRTUAL_SHIFT = {2, 5};
inline constexpr MatrixPosition VIRTUAL_CONTROL = {2, 7};
inline constexpr MatrixPosition VIRTUAL_CAPS_LOCK = {8, 6};
inline constexpr MatrixPosition VIRTUAL_RETURN = {2, 2};

// Outline colours (ImGui colours are not premultiplied: white at alpha 120).
inline constexpr ImU32 KEY_DOWN_OUTLINE = IM_COL32(255, 255, 0, 255);
inline constexpr ImU32 KEY_HOVER_OUTLINE = IM_COL32(255, 255, 255, 120);
inline constexpr float KEY_OUTLINE_WIDTH = 2.0f;
inline constexpr float KEY_OUTLINE_ROUNDING = 4.0f;

inline constexpr const char* KEYBOARD_DECODE_FAILURE_TEXT =
    "Couldn't decode the embedded keyboard image \xe2\x80\x94 see the console.";

// Kept by the main loop for the whole run. At start: no texture, nothing
// latched, indicator off.
struct KeyboardPanelState {
  // The uploaded picture as the ImGui painter knows it; absent until the
  // picture was decoded and uploaded (see corvina/panels/keyboard_picture.h).
  std::optional<ImTextureID> texture;
  // Shift and Control positions currently latched by clicks.
  VirtualKeySet latched_keys;
  // The Caps Lock indicator, toggled by clicks on Caps Lock.
  bool caps_lock_on = false;
};

// Draws the panel into the current ImGui window at the cursor. `held` comes
// in holding a copy of `state.latched_keys` taken before the window was
// drawn; the panel adds the positions held this frame. `release` comes in
// false and is set when an ordinary key was clicked: the caller then drops
// Shift and Control from both the latched set and `held` (see
// keyboard_panel_pass). Without a texture, shows KEYBOARD_DECODE_FAILURE_TEXT
// and no key can be used.
void draw_keyboard_panel(KeyboardPanelState& state, VirtualKeySet& held, bool& release);

// The whole hand-back around draw_keyboard_panel, for the window's body:
// copies the latched set, draws, applies the release flag to the latched set
// and to the copy, and returns the set to report to the main loop this frame.
// Call it between ImGui::Begin and ImGui::End of the "Virtual keyboard"
// window; a closed window reports no set at all (everything is released).
VirtualKeySet keyboard_panel_pass(KeyboardPanelState& state);

// Default width of the "Virtual keyboard" window for a main window whose
// drawable is `drawable_width` x `drawable_height` pixels: the picture's
// height is `keyboard_size` (clamped to 0..1) of the window's height, but its
// width never exceeds nine tenths of the window's width; a size that is not
// a number gives the nine tenths. Not multiplied by the UI scale. The default
// position puts the window's bottom-right corner at (W - 8, H - 8).
float keyboard_window_default_width(float drawable_width, float drawable_height, float keyboard_size);

// Screen-space points of the Return key's closed L-shaped outline, from its
// upper and lower rectangles (already in screen space): the upper part's top
// edge, down its right side to its bottom, across to the lower part's right
// side, round the lower part and back up its left side to the upper part.
std::array<ImVec2, 8> return_outline_points(const ImVec2& upper_min, const ImVec2& upper_max,
                                            const ImVec2& lower_min, const ImVec2& lower_max);

}  // namespace corvina
