// A disk or tape with a long file name (archived images often have names of
// 80 characters), inserted through the configuration window at its default
// width: the row's "Insert…" and "Eject" buttons stay inside the window and
// answer clicks, the name is shortened in the middle, and hovering it shows
// the whole path.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/debugger/console.h"
#include "corvina/panels/file_dialog.h"
#include "config_window_inputs.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

constexpr float MEDIA_ROW_WIDTH = 420.0f;  // the window's default width at scale 1

class ChosenMediaFile : public FileDialog {
 public:
  std::optional<std::filesystem::path> open_file(const FileDialogRequest&) override { return chosen; }
  std::filesystem::path chosen;
};

struct MediaSpan {
  float y = 0.0f;
  float min_x = 0.0f;
  float max_x = 0.0f;
};

class MediaRow : public ::testing::Test, protected test::ConfigWindowInputs {
 protected:
  MediaRow() { dialog = &chooser; }

  // At the default place and width, its height fitted as the overlay does.
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(8, 8));
    ImGui::SetNextWindowSize(ImVec2(MEDIA_ROW_WIDTH, 0));
    ImGui::Begin("Configuration");
    const ConfigPanelFrame frame{scale, machine, channel.sender, pending_zoom, zoom, keyboard_size, dot, crt, dialog};
    draw_config_panel(state, frame);
    window = ImGui::GetCurrentWindow();
    ImGui::End();
  }
  void frame() { ui.frame([&] { draw(); }); }

  // Where the pointer hovers the item, on the first row it is found on,
  // anywhere on the display (off the window too).
  std::optional<MediaSpan> find(ImGuiID id) {
    std::optional<MediaSpan> span;
    for (float y = 20.0f; y < 200.0f; y += 3.0f) {
      for (float x = 2.0f; x < 798.0f; x += 4.0f) {
        ui.move_mouse(ImVec2(x, y));
        frame();
        if (GImGui->HoveredId != id) continue;
        if (!span) span = MediaSpan{y, x, x};
        if (span->y == y) span->max_x = x;
      }
      if (span) return span;
    }
    return span;
  }

  // Clicks the item and runs the command it sent, as the machine would.
  std::optional<ConsoleCommand> click(const MediaSpan& span) {
    ui.click(ImVec2((span.min_x + span.max_x) / 2, span.y), [&] { draw(); });
    std::optional<ConsoleCommand> sent = channel.receiver.try_receive();
    // The command's answer is not looked at: the row shows the outcome.
    if (sent) static_cast<void>(execute_console_command(machine, *sent));
    frame();
    return sent;
  }

  ImGuiID id(const char* label, const char* scope = nullptr) const {
    const ImGuiID seed = scope == nullptr ? window->ID : ImHashStr(scope, 0, window->ID);
    return ImHashStr(label, 0, seed);
  }

  test::HeadlessUi ui{ImVec2(800, 600)};
  ChosenMediaFile chooser;
  ImGuiWindow* window = nullptr;
};

TEST_F(MediaRow, ALongDiskNameKeepsTheRowsButtonsInTheWindow) {
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  test::TempDir folder;
  const std::string name = std::string(76, 'x').replace(0, 20, "Rogue (1985) (Side A") + ".dsk";
  ASSERT_EQ(name.size(), 80u);
  chooser.chosen = folder.path() / name;
  std::filesystem::copy_file(disk, chooser.chosen);
  state.selected_tab = ConfigTab::General;
  // The ImGui log of each frame's text goes to a string.
  std::string logged;
  ui.io().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
  ui.io().ClipboardUserData = &logged;
  ui.frames(3, [&] { draw(); });

  const std::optional<MediaSpan> insert = find(id("Insert\xE2\x80\xA6", "Drive A"));
  ASSERT_TRUE(insert.has_value());
  const std::optional<ConsoleCommand> inserted = click(*insert);
  ASSERT_TRUE(inserted.has_value());
  EXPECT_EQ(inserted->first_arg, chooser.chosen.string());
  ASSERT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; }), chooser.chosen.string());
  ui.frames(2, [&] { draw(); });

  const float right = window->Pos.x + window->Size.x;
  for (const char* label : {"Insert\xE2\x80\xA6", "Eject"}) {
    SCOPED_TRACE(label);
    const std::optional<MediaSpan> button = find(id(label, "Drive A"));
    ASSERT_TRUE(button.has_value()) << "not on screen";
    EXPECT_GT(button->min_x, window->Pos.x);
    EXPECT_LT(button->max_x, right) << "past the window's right edge";
  }
  // The label is shortened in the middle; hovering it shows the whole path.
  const std::optional<MediaSpan> insert_again = find(id("Insert\xE2\x80\xA6", "Drive A"));
  ASSERT_TRUE(insert_again.has_value());
  // The button's first hovered row is its top edge; the text sits lower.
  ui.move_mouse(ImVec2(60, insert_again->y + 6));
  ui.frames(2, [&] { draw(); });
  ui.frame([&] {
    ImGui::LogToClipboard();
    draw();
    ImGui::LogFinish();
  });
  EXPECT_NE(logged.find("Drive A: Rogue (1985"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\xE2\x80\xA6xxx"), std::string::npos) << logged;
  ImGuiWindow* tooltip = nullptr;
  for (ImGuiWindow* w : ui.context()->Windows) {
    if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip) != 0) tooltip = w;
  }
  ASSERT_NE(tooltip, nullptr) << "no tooltip over the name";
  EXPECT_NE(logged.find(chooser.chosen.string()), std::string::npos) << "the tooltip lacks the path\n" << logged;

  // And the Eject button works.
  const std::optional<MediaSpan> eject = find(id("Eject", "Drive A"));
  ASSERT_TRUE(eject.has_value());
  const std::optional<ConsoleCommand> ejected = click(*eject);
  ASSERT_TRUE(ejected.has_value());
  EXPECT_EQ(ejected->first_arg, "eject");
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; }), "None");
}

TEST_F(MediaRow, ALongTapeNameKeepsTheRowsButtonsInTheWindow) {
  machine.tape.with([](TapeDeck& deck) { deck.path = "/archive/" + std::string(90, 't') + ".cdt"; });
  state.selected_tab = ConfigTab::General;
  ui.frames(3, [&] { draw(); });
  const float right = window->Pos.x + window->Size.x;
  for (const char* label : {"Insert\xE2\x80\xA6##tape", "Eject##tape"}) {
    SCOPED_TRACE(label);
    const std::optional<MediaSpan> button = find(id(label));
    ASSERT_TRUE(button.has_value()) << "not on screen";
    EXPECT_LT(button->max_x, right) << "past the window's right edge";
  }
}

}  // namespace
}  // namespace corvina
