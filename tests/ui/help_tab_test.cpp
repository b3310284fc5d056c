// The configuration window's Help tab at the window's default width: its
// monospace lines are wider than the window, so the area scrolls sideways
// as well as down and every character can be brought into view.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/machine/machine.h"
#include "corvina/panels/config_panel.h"
#include "corvina/panels/config_text.h"
#include "corvina/ui/ui_fonts.h"
#include "config_window_inputs.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

// The widest line of a text in the monospace font at this scale.
float widest_line(std::string_view text, float scale) {
  ImGui::PushFont(ui_font(UiFont::Mono));
  float widest = 0.0f;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    widest = std::max(widest, ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
    start = end + 1;
  }
  ImGui::PopFont();
  return widest * scale;
}

TEST(HelpTab, EveryLineCanBeScrolledIntoViewAtTheDefaultWidth) {
  for (const float scale : {1.0f, 2.5f}) {
    SCOPED_TRACE(scale);
    test::HeadlessUi ui({800 * scale, 1000 * scale});
    test::ConfigWindowInputs in;
    in.state.selected_tab = ConfigTab::Help;
    in.scale = scale;
    const auto draw = [&] { in.draw(ImVec2(8, 8), ImVec2(420.0f * scale, 0.0f)); };
    ui.frames(4, draw);
    ImGuiWindow* area = nullptr;
    for (ImGuiWindow* window : ui.context()->Windows) {
      if (window->Active && std::string_view(window->Name).find("##help_tab") != std::string_view::npos) area = window;
    }
    ASSERT_NE(area, nullptr);
    // No taller than 420 points.
    EXPECT_LE(area->Size.y, 420.0f * scale + 0.5f);
    float widest = 0.0f;
    ui.frame([&] {
      widest = std::max(widest_line(function_keys_help(), scale), widest_line(command_help_text(), scale));
    });
    ASSERT_GT(widest, area->InnerRect.GetWidth()) << "the text fits: nothing to scroll";
    EXPECT_TRUE(area->ScrollbarX);
    // Scrolled to the right end, the widest line's end is inside the area.
    EXPECT_GE(area->ScrollMax.x + area->InnerRect.GetWidth() + 1.0f, widest);
  }
}

}  // namespace
}  // namespace corvina
