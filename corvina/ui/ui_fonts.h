// The fonts and input settings that every ImGui context of the program uses
// (the main window's overlay, the status window and the console window), and
// the headless test contexts too, so that text measures the same everywhere.
//
// ImGui's built-in font is ASCII only; the panels show "●", "—" and "…", so
// DejaVu Sans and DejaVu Sans Mono (fonts-dejavu-core) are embedded at build
// time and loaded with the Latin-1, General Punctuation and Geometric Shapes
// ranges. ImWchar is 16-bit in Debian's build: nothing above U+FFFF.
#pragma once

struct ImFont;
struct ImFontAtlas;
struct ImGuiIO;

namespace corvina {

// Fonts in the order they are added to every atlas; Body is the default.
enum class UiFont { Body = 0, Heading = 1, Mono = 2 };

// Pixel sizes at ui scale 1.
inline constexpr float kBodyFontPixels = 13.0f;
inline constexpr float kHeadingFontPixels = 18.0f;
inline constexpr float kMonoFontPixels = 14.0f;

// Adds the three fonts to an atlas that has not been built yet. The embedded
// font bytes stay owned by the program (the atlas only reads them).
void add_ui_fonts(ImFontAtlas& atlas);

// What every window's context needs before its first frame: no imgui.ini,
// the cursor left to the main loop (ImGuiConfigFlags_NoMouseCursorChange:
// SDL's one cursor serves all the windows' contexts, and the main window
// hides it by its own rule; the loop sets the shape each context asks for
// over its window, corvina/app/host_cursor.h), no gamepad navigation, and the
// fonts added (the atlas is built by the renderer).
void configure_ui_io(ImGuiIO& io);

// The font of the current context; Body when the atlas lacks it (a context
// that was not set up with configure_ui_io).
ImFont* ui_font(UiFont which);

}  // namespace corvina
