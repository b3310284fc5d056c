// What both renderers take to draw a user-interface pass, and the hook that
// lets the user-interface code load its fonts into a renderer's own context.
#pragma once

#include <functional>

struct ImGuiContext;
struct ImGuiIO;

namespace corvina {

// Draws the whole interface of one pass into the given context (which is
// also current when it is called). Borrowed for one render call only. It may
// change state outside the renderer; its owner sees the change as soon as the
// render call returns. An empty function means "no user interface".
using UiCallback = std::function<void(ImGuiContext*)>;

// Called once while a renderer creates its context, before the font atlas is
// built and uploaded: adds fonts (io.Fonts) and may adjust the style. The
// context being set up is current during the call. Empty: ImGui's default
// font.
using UiFontSetup = std::function<void(ImGuiIO&)>;

}  // namespace corvina
