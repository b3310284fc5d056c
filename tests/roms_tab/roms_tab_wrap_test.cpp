// The installer's lines at the configuration window's default width: each
// wraps at the window's right edge instead of running past it, so a long
// download address or a file's note ("replaced a DIFFERENT file...") can be
// read whole.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "corvina/panels/roms_tab.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

constexpr float DEFAULT_WINDOW_WIDTH = 420.0f;

TEST(RomsTabAtTheDefaultWidth, EveryInstallerLineWrapsInsideTheWindow) {
  const std::string address = "https://archive.example.org/pub/amstrad/cpc/roms/OS6128-AZERTY-and-AMSDOS.zip";
  struct Case {
    const char* name;
    InstallerStatus status;
    ImU32 colour;  // of the lines that must wrap
  };
  const ImU32 text = IM_COL32(255, 255, 255, 255);  // the dark style's text colour
  const Case cases[] = {
      {"downloading", InstallerStatus{InstallerStatus::Running{{"Downloading " + address + "..."}}}, text},
      {"done",
       InstallerStatus{InstallerStatus::Done{{{"OS6128-AZERTY.rom", true, 0x12345678, 32768, 0x9e827fe1},
                                              {"AmstradDiagUpper.rom", true, 0x5, 16384, 0x5}}}},
       text},
      {"done, heading", InstallerStatus{InstallerStatus::Done{}}, IM_COL32(120, 220, 120, 255)},
      {"failed", InstallerStatus{InstallerStatus::Failed{"Download failed (" + address + "): Could not resolve host"}},
       IM_COL32(230, 90, 90, 255)},
  };
  // The tab in a window of this width: the bounds of the lines' glyphs.
  // Glyphs past the window's edge are not drawn at all, so a cut line has
  // fewer of them than in a window wide enough for every line.
  const auto drawn = [](const InstallerStatus& status, ImU32 colour, float width) {
    test::HeadlessUi ui({2400, 600});
    RomsTabState state;
    state.installer_status = status;
    ImDrawData* data = nullptr;
    for (int i = 0; i < 3; ++i) {
      data = ui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(8, 8));
        ImGui::SetNextWindowSize(ImVec2(width, 0));
        ImGui::Begin("Configuration");
        draw_roms_tab(state, RomConfig{});
        ImGui::End();
      });
    }
    return test::colour_bounds(data, colour);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::VertexBounds wide = drawn(c.status, c.colour, 2000.0f);
    const test::VertexBounds lines = drawn(c.status, c.colour, DEFAULT_WINDOW_WIDTH);
    ASSERT_GT(wide.count, 0);
    EXPECT_EQ(lines.count, wide.count) << "some glyphs were cut off";
    EXPECT_LE(lines.max.x, 8.0f + DEFAULT_WINDOW_WIDTH);
  }
}

}  // namespace
}  // namespace corvina
