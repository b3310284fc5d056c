#include "corvina/ui/ui_fonts.h"

#include <imgui.h>

#include <cstdio>

extern "C" const unsigned char corvina_font_dejavu_sans[];
extern "C" const unsigned char corvina_font_dejavu_sans_end[];
extern "C" const unsigned char corvina_font_dejavu_sans_mono[];
extern "C" const unsigned char corvina_font_dejavu_sans_mono_end[];

namespace corvina {
namespace {

// Pairs of inclusive ranges, zero-terminated. The atlas keeps the pointer
// until it is built, so the table has static storage.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,  // Basic Latin + Latin-1 Supplement
    0x2000, 0x206F,  // General Punctuation: "—" U+2014, "…" U+2026
    0x2190, 0x21FF,  // Arrows (key captions)
    0x25A0, 0x25FF,  // Geometric Shapes: "●" U+25CF
    0,
};

ImFont* add_font(ImFontAtlas& atlas, const unsigned char* begin, const unsigned char* end,
                 float pixels, const char* name) {
  ImFontConfig config;
  // The bytes live in the program's read-only data: the atlas must not free them.
  config.FontDataOwnedByAtlas = false;
  config.OversampleH = 2;
  config.OversampleV = 1;
  std::snprintf(config.Name, sizeof config.Name, "%s", name);
  // ImGui takes a non-const pointer but only reads the font file.
  void* data = const_cast<unsigned char*>(begin);
  return atlas.AddFontFromMemoryTTF(data, static_cast<int>(end - begin), pixels, &config,
                                    kGlyphRanges);
}

}  // namespace

void add_ui_fonts(ImFontAtlas& atlas) {
  add_font(atlas, corvina_font_dejavu_sans, corvina_font_dejavu_sans_end, kBodyFontPixels,
           "DejaVu Sans");
  add_font(atlas, corvina_font_dejavu_sans, corvina_font_dejavu_sans_end, kHeadingFontPixels,
           "DejaVu Sans (heading)");
  add_font(atlas, corvina_font_dejavu_sans_mono, corvina_font_dejavu_sans_mono_end,
           kMonoFontPixels, "DejaVu Sans Mono");
}

void configure_ui_io(ImGuiIO& io) {
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The back end would set SDL's one cursor from this context's wish in
  // every frame, wherever the pointer is; the main loop does it instead.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
  add_ui_fonts(*io.Fonts);
}

ImFont* ui_font(UiFont which) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const int index = static_cast<int>(which);
  if (index < atlas->Fonts.Size) {
    return atlas->Fonts[index];
  }
  return ImGui::GetFont();
}

}  // namespace corvina
