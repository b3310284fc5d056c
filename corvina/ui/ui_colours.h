// Colours of the user interface (ImGui colours, not premultiplied).
#pragma once

#include <imgui.h>

namespace corvina {

// Panel and message background: translucent over the picture, opaque in the
// status and console windows.
inline constexpr ImU32 kOverlayPanelFill = IM_COL32(15, 15, 25, 235);
inline constexpr ImU32 kWindowPanelFill = IM_COL32(15, 15, 25, 255);
// Console, status and message text.
inline constexpr ImU32 kConsoleText = IM_COL32(220, 220, 225, 255);
// The quick command bar's copy of the last console line.
inline constexpr ImU32 kLastLineText = IM_COL32(180, 180, 190, 255);
inline constexpr ImU32 kSuccessText = IM_COL32(120, 220, 120, 255);
inline constexpr ImU32 kFailureText = IM_COL32(230, 90, 90, 255);
// The disk-activity dot, and the status window's "●".
inline constexpr ImU32 kActivityDot = IM_COL32(220, 40, 40, 255);

}  // namespace corvina
