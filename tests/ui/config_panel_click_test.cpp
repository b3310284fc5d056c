// The configuration window driven by pointer clicks, as a user drives it:
// each machine control sends its one command and leaves the machine alone;
// "Save as defaults" writes the six tables, all of them even when one fails.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_load.h"
#include "base/applog.h"
#include "core/machine/machine.h"
#include "corvina/panels/config_panel.h"
#include "corvina/panels/file_dialog.h"
#include "corvina/panels/general_tab.h"
#include "config_window_inputs.h"
#include "support/temp_dir.h"
#include "support/ui/headless_ui.h"

namespace corvina {
namespace {

constexpr const char* WINDOW = "Configuration";

class ChosenFileDialog : public FileDialog {
 public:
  std::optional<std::filesystem::path> open_file(const FileDialogRequest&) override {
    return std::filesystem::path("/media/game.dsk");
  }
};

// Where each item of the window reacts to the pointer: the span of pointer
// positions on one row that hover it.
struct ItemSpan {
  float y = 0.0f;
  float min_x = 0.0f;
  float max_x = 0.0f;
};

// The General tab in a fixed window, with every input the panel is given.
class GeneralTabFixture : public ::testing::Test, protected test::ConfigWindowInputs {
 protected:
  // The window is larger than the 740 by 1280 area draw() uses, so the whole panel is on screen
  // and every item can be reached by the sweep; a blank disk name is set so the Create button
  // starts enabled.
  GeneralTabFixture() : ui({760, 1300}) {
    state.blank_disk_path = "fresh.dsk";
    keyboard_size = 0.5f;
    dialog = &chosen_dialog;
  }

  // The panel is always drawn at the same place and size, so the spans recorded by locate_items
  // stay valid for the clicks made afterwards.
  void draw() { ConfigWindowInputs::draw(ImVec2(0, 0), ImVec2(740, 1280)); }

  // Sweeps the pointer over the window once and records where every item
  // is hovered. Hovering needs no click, so nothing is sent.
  std::map<ImGuiID, ItemSpan> locate_items() {
    std::map<ImGuiID, ItemSpan> spans;
    // A few frames are drawn before the sweep so the window exists and its items have positions
    // before the pointer starts moving.
    ui.frames(3, [&] { draw(); });
    // The pointer moves in a grid of 4 pixels down and 6 across, so an item narrower than 6 pixels
    // or shorter than 4 can be missed and then fails the "not on screen" check.
    for (float y = 4.0f; y < 1270.0f; y += 4.0f) {
      for (float x = 4.0f; x < 730.0f; x += 6.0f) {
        ui.move_mouse(ImVec2(x, y));
        ui.frame([&] { draw(); });
        const ImGuiID id = GImGui->HoveredId;
        if (id == 0) continue;
        // try_emplace keeps the first row an item is hovered on; later hits on that same row only
        // push max_x right. For example, a slider hovered from x=100 to x=400 on rows 200 and 204
        // is recorded as y=200, min_x=100, max_x=400.
        auto [it, fresh] = spans.try_emplace(id, ItemSpan{y, x, x});
        if (!fresh && it->second.y == y) it->second.max_x = x;
      }
    }
    return spans;
  }

  // The id an item labelled `label` gets in the window, under `scope` when
  // the tab pushes one.
  static ImGuiID item_id(const char* label, const char* scope = nullptr) {
    ImGuiWindow* window = ImGui::FindWindowByName(WINDOW);
    if (window == nullptr) return 0;
    // This rebuilds ImGui's id stack by hand: either the window's id alone, or the scope string
    // hashed under the window id when the tab pushes a scope such as "Drive A".
    const ImGuiID seed = scope == nullptr ? window->ID : ImHashStr(scope, 0, window->ID);
    // The whole label, including any "##" suffix, is hashed, so "Insert…" under "Drive A" and
    // "Insert…##tape" give two different ids.
    return ImHashStr(label, 0, seed);
  }

  test::HeadlessUi ui;
  ChosenFileDialog chosen_dialog;
};

struct ClickCase {
  const char* label;
  const char* scope;
  // Clicking a slider at its left end sets its minimum, which is why volume and tape level expect
  // "0"; clicking the RAM slider at its right end expects "56".
  bool at_right_end;  // sliders: the maximum, else the minimum
  CommandCode code;
  std::string first;
  std::string second;
};

// Each control is clicked once, and the channel must then hold exactly one command with the
// expected code and arguments.
TEST_F(GeneralTabFixture, EachMachineControlSendsItsOneCommandAndLeavesTheMachineAlone) {
  const float volume = machine.volume;
  const float tape_amplitude = machine.psg.sound.tape_amplitude;
  ASSERT_GT(volume, 0.0f);
  ASSERT_GT(tape_amplitude, 0.0f);
  const std::vector<ClickCase> cases = {
      {"Insert\xE2\x80\xA6", "Drive A", false, CommandCode::Disk, "/media/game.dsk", ""},
      {"Insert\xE2\x80\xA6##tape", nullptr, false, CommandCode::Tape, "/media/game.dsk", ""},
      {"Enable drive B", nullptr, false, CommandCode::DriveB, "on", ""},
      {"Enable mouse interface", nullptr, false, CommandCode::Mouse, "on", ""},
      {"Diagnostic ROM at slot 0F", nullptr, false, CommandCode::Diag, "on", ""},
      {"##extra_ram_banks", nullptr, true, CommandCode::Ram, "56", ""},
      {"Power cycle now", nullptr, false, CommandCode::PowerCycle, "", ""},
      {"##volume", nullptr, false, CommandCode::Volume, "0", ""},
      {"##tape_level", nullptr, false, CommandCode::TapeVolume, "0", ""},
      // Last: it empties the name field, which disables the button.
      {"Create", nullptr, false, CommandCode::Blank, "fresh.dsk", ""},
  };
  const std::map<ImGuiID, ItemSpan> spans = locate_items();
  // Hovering never clicks, so a command found here would mean that merely drawing or hovering the
  // panel sends one.
  ASSERT_FALSE(channel.receiver.try_receive().has_value()) << "hovering sent a command";
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.label);
    const auto found = spans.find(item_id(c.label, c.scope));
    ASSERT_NE(found, spans.end()) << "not on screen";
    const ItemSpan& span = found->second;
    const float x = c.at_right_end ? span.max_x : span.min_x;
    ui.click(ImVec2(x, span.y), [&] { draw(); });
    // One more frame is drawn after the click, so a command issued on the frame that follows the
    // release is still read below.
    ui.frame([&] { draw(); });
    const std::optional<ConsoleCommand> sent = channel.receiver.try_receive();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->code, c.code);
    EXPECT_EQ(sent->first_arg, c.first);
    EXPECT_EQ(sent->second_arg, c.second);
    EXPECT_FALSE(channel.receiver.try_receive().has_value()) << "more than one command";
  }
  // The panel only asks: the machine's switches and levels are as they were.
  EXPECT_FALSE(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b_enabled != 0; }));
  // The panel only sends commands through the channel; because nothing drains and applies them,
  // every switch and level must still hold its starting value.
  EXPECT_FALSE(machine.mouse.with([](const MouseState& m) { return m.enabled != 0; }));
  EXPECT_EQ(machine.diag_rom_enabled, 0);
  EXPECT_EQ(machine.config.memory.extra_ram_banks, 0u);
  EXPECT_EQ(machine.volume, volume);
  EXPECT_EQ(machine.psg.sound.tape_amplitude, tape_amplitude);
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; }), "None");
  EXPECT_FALSE(pending_zoom.has_value());
}

// If the file cannot be opened, the stream reads nothing and an empty string comes back.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(GeneralTabFixture, SaveAsDefaultsClickWritesTheSixTablesInOrder) {
  // The temporary home makes the save go to a fresh config file. The log is then drained so that
  // only messages from the click are checked.
  test::TempHome home(true);
  (void)take_log_messages();
  const std::map<ImGuiID, ItemSpan> spans = locate_items();
  const auto found = spans.find(item_id("Save as defaults"));
  ASSERT_NE(found, spans.end());
  ui.click(ImVec2(found->second.min_x, found->second.y), [&] { draw(); });
  // A successful save of all six tables produces exactly this one log line.
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"General settings saved to config.toml"});
  EXPECT_FALSE(channel.receiver.try_receive().has_value());
  const std::string body = read_text(home.config_file());
  const ConfigResult<Config> loaded = parse_config_text(body);
  ASSERT_TRUE(loaded.ok()) << body;
  EXPECT_EQ(loaded.value().audio.volume, machine.volume);
  EXPECT_EQ(loaded.value().keyboard.default_size_percent, 0.5f);
  EXPECT_EQ(loaded.value().display.default_zoom, "x1");
  // Each pair of neighbouring headers is compared, so the whole chain from [drives] to [keyboard]
  // must appear in this order in the written file.
  const char* order[] = {"[drives]", "[mouse]", "[memory]", "[audio]", "[display]", "[keyboard]"};
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    ASSERT_NE(body.find(order[i]), std::string::npos) << order[i];
    EXPECT_LT(body.find(order[i]), body.find(order[i + 1])) << order[i];
  }
}

TEST(SaveGeneralDefaults, AFailedThirdTableIsReportedAndTheOtherFiveAreStillWritten) {
  test::TempHome home(true);
  (void)take_log_messages();
  GeneralDefaults defaults;
  defaults.drive_b = true;
  defaults.mouse = true;
  defaults.extra_ram_banks = 8;
  defaults.audio.volume = 0.25f;
  defaults.display.default_zoom = "x2";
  defaults.keyboard.default_size_percent = 0.4f;
  std::vector<std::string> order;
  GeneralTableSaves saves;
  // real holds the default savers. Each wrapper below records its table's name and then calls the
  // real saver, so both the order of calls and the real file writes can be checked.
  const GeneralTableSaves real;
  saves.drives = [&](bool on) { order.push_back("drives"); return real.drives(on); };
  saves.mouse = [&](bool on) { order.push_back("mouse"); return real.mouse(on); };
  // The memory saver always fails with an I/O error, without writing anything.
  saves.memory = [&](uint32_t) -> ConfigResult<void> {
    order.push_back("memory");
    return ConfigError::Io;
  };
  saves.audio = [&](const AudioConfig& a) { order.push_back("audio"); return real.audio(a); };
  saves.display = [&](const DisplayConfig& d) { order.push_back("display"); return real.display(d); };
  saves.keyboard = [&](const KeyboardConfig& k) {
    order.push_back("keyboard");
    return real.keyboard(k);
  };
  save_general_defaults(defaults, saves);
  EXPECT_EQ(order, (std::vector<std::string>{"drives", "mouse", "memory", "audio", "display",
                                             "keyboard"}));
  const std::vector<std::string> log = take_log_messages();
  // The single failure gives a single log line with the error text, and no "saved" message
  // appears.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Could not save general settings: " +
                        std::string(config_error_message(ConfigError::Io)));
  const std::string body = read_text(home.config_file());
  const ConfigResult<Config> loaded = parse_config_text(body);
  ASSERT_TRUE(loaded.ok()) << body;
  // Only the failed table is missing; the other five are still written, in order, and parse back
  // with the values set above.
  EXPECT_EQ(body.find("[memory]"), std::string::npos) << body;
  EXPECT_TRUE(loaded.value().drives.drive_b);
  EXPECT_EQ(loaded.value().audio.volume, 0.25f);
  EXPECT_EQ(loaded.value().display.default_zoom, "x2");
  EXPECT_EQ(loaded.value().keyboard.default_size_percent, 0.4f);
  EXPECT_LT(body.find("[drives]"), body.find("[mouse]"));
  EXPECT_LT(body.find("[mouse]"), body.find("[audio]"));
  EXPECT_LT(body.find("[audio]"), body.find("[display]"));
  EXPECT_LT(body.find("[display]"), body.find("[keyboard]"));
}

}  // namespace
}  // namespace corvina
