/*
 * Checks the UI fonts. The headless UI loads three fonts, and each must have its own glyph, not
 * the fallback, for every code point listed. Body must be the default, each font must be at its
 * size constant, and Mono must advance evenly. The last test runs configure_ui_io on a bare
 * context and checks the flags and settings it leaves.
 */
#include "corvina/ui/ui_fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

TEST(UiFonts, EveryFontHasTheGlyphsThePanelsShow) {
  test::HeadlessUi ui;
  ASSERT_EQ(ui.io().Fonts->Fonts.Size, 3);
  for (UiFont which : {UiFont::Body, UiFont::Heading, UiFont::Mono}) {
    ui.frame([&] {
      ImFont* font = ui_font(which);
      SCOPED_TRACE(font->GetDebugName());
      // FindGlyphNoFallback returns null for a missing glyph rather than substituting the
      // fallback, so each code point must really be in the font.
      for (ImWchar glyph : {ImWchar{'A'}, ImWchar{0x25CF}, ImWchar{0x2014}, ImWchar{0x2026},
                            ImWchar{0x00E9}}) {
        EXPECT_NE(font->FindGlyphNoFallback(glyph), nullptr) << "U+" << std::hex << glyph;
      }
    });
  }
}

TEST(UiFonts, SizesAndDefaultFont) {
  test::HeadlessUi ui;
  ui.frame([&] {
    EXPECT_EQ(ImGui::GetFont(), ui_font(UiFont::Body));
    EXPECT_FLOAT_EQ(ui_font(UiFont::Body)->FontSize, kBodyFontPixels);
    EXPECT_FLOAT_EQ(ui_font(UiFont::Heading)->FontSize, kHeadingFontPixels);
    EXPECT_FLOAT_EQ(ui_font(UiFont::Mono)->FontSize, kMonoFontPixels);
    // Monospace: every glyph advances the same.
    const ImFont* mono = ui_font(UiFont::Mono);
    // Four narrow and four wide letters measure the same only if every glyph advances alike.
    EXPECT_NEAR(mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0.0f, "iiii").x,
                mono->CalcTextSizeA(mono->FontSize, FLT_MAX, 0.0f, "WWWW").x, test::kUiSlack);
  });
}

TEST(UiFonts, ConfigureUiIoSetsWhatEveryWindowNeeds) {
  // Uses a fresh context of its own, destroyed at the end, so no headless UI setup is involved.
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  // Set beforehand, so the check below shows that configure_ui_io clears it.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  configure_ui_io(io);
  EXPECT_EQ(io.IniFilename, nullptr);
  EXPECT_NE(io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange, 0);
  EXPECT_EQ(io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0);
  EXPECT_EQ(io.Fonts->Fonts.Size, 3);
  EXPECT_FALSE(io.Fonts->IsBuilt());  // the renderer builds and uploads it
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace corvina
