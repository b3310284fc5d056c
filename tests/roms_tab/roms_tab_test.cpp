// The ROMs tab, drawn in a headless ImGui context: the consent gate, the
// running view, the exact lines of a finished installation, the failure in
// red, the channel's draining rules and the one power cycle after success.
#include "corvina/panels/roms_tab.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/machine/roms.h"
#include "installer/crc32.h"
#include "installer_messages.h"
#include "support/temp_dir.h"
#include "support/ui/headless_ui.h"
#include "test_files.h"
#include "test_https_server.h"
#include "zip_builder.h"

namespace corvina {
namespace {

using test::done;
using test::failed;
using test::progress;

constexpr ImU32 GREEN = IM_COL32(120, 220, 120, 255);
constexpr ImU32 RED = IM_COL32(230, 90, 90, 255);

// Draws the tab in a window filling the display, as the configuration window
// would, and keeps the text it drew (ImGui's log, sent to a fake clipboard).
class RomsTabView {
 public:
  // Routes ImGui's clipboard output into `logged`. LogFinish hands the captured text to
  // SetClipboardTextFn, and the callback assigns it rather than appending, so after each frame
  // `logged` holds only that frame's text.
  RomsTabView() {
    ui.io().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    ui.io().ClipboardUserData = &logged;
  }

  // Draws one frame of the tab and returns its draw data, which colour_bounds and drew_colour
  // search. A default RomConfig is the configuration whose ROM paths the tab checks.
  ImDrawData* frame(RomsTabState& state, const RomConfig& rom = {}) {
    return ui.frame([&] { draw(state, rom); });
  }
  // Passes the click to the headless UI along with the same drawing code, so the tab handles the
  // press in frames it draws itself.
  void click(ImVec2 at, RomsTabState& state, const RomConfig& rom = {}) {
    ui.click(at, [&] { draw(state, rom); });
  }

  test::HeadlessUi ui{ImVec2(900.0f, 600.0f)};
  std::string logged;

 private:
  // The window's position and size match the 900×600 display, so every widget lies inside it.
  // Logging covers only draw_roms_tab, so `logged` holds the tab's text and not the window's.
  void draw(RomsTabState& state, const RomConfig& rom) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(900.0f, 600.0f));
    ImGui::Begin("Configuration", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::LogToClipboard();
    draw_roms_tab(state, rom);
    ImGui::LogFinish();
    ImGui::End();
  }
};

// Matches whole lines, not substrings. Trailing spaces and CR are trimmed from both sides, but
// leading spaces are kept. For example, "x\n  b  \r\n" matches "  b" but not "b". The `<=` bound
// also checks the empty piece after a final newline. When no newline is left, `end` becomes the
// size, and `start` then passes the size and ends the loop.
bool has_line(const std::string& logged, const std::string& line) {
  size_t start = 0;
  while (start <= logged.size()) {
    size_t end = logged.find('\n', start);
    if (end == std::string::npos) end = logged.size();
    std::string found = logged.substr(start, end - start);
    while (!found.empty() && (found.back() == '\r' || found.back() == ' ')) found.pop_back();
    std::string wanted = line;
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    if (found == wanted) return true;
    start = end + 1;
  }
  return false;
}

// The middle of a drawn shape's vertex bounds, used as the point to click.
ImVec2 centre(const test::VertexBounds& bounds) {
  return ImVec2((bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2);
}

// A scripted installation: counts its starts, sends nothing, ends at once.
InstallerJob counting_job(std::atomic<int>& starts) {
  // The counter is captured by reference, so it must outlive the worker thread that runs this job.
  return [&starts](InstallerSender, std::stop_token) { ++starts; };
}

// Each test gets a temporary home with an empty ROM folder, a fresh view and tab state, and its
// own command channel for the power-cycle commands the tab sends.
class RomsTab : public ::testing::Test {
 protected:
  test::TempHome home;  // an empty ROM folder: the set is missing
  RomsTabView view;
  RomsTabState state;
  CommandChannel commands = new_command_channel();

  // Empties the receiver with try_receive, so each call returns only the commands sent since the
  // previous call.
  std::vector<ConsoleCommand> sent_commands() {
    std::vector<ConsoleCommand> sent;
    while (auto command = commands.receiver.try_receive()) sent.push_back(*command);
    return sent;
  }
};

TEST_F(RomsTab, ConsentGatesTheInstallButton) {
  std::atomic<int> starts = 0;
  state.installer_job = counting_job(starts);
  view.ui.frames(2, [] {});
  ImDrawData* data = view.frame(state);
  EXPECT_TRUE(view.logged.find("Amstrad has neither granted nor refused permission") != std::string::npos);
  EXPECT_TRUE(view.logged.find("I understand and accept the above before installing these ROMs.") !=
              std::string::npos);
  EXPECT_TRUE(view.logged.find("Install ROMs") != std::string::npos);

  const ImGuiStyle& style = ImGui::GetStyle();
  // The disabled button's colour is worked out the same way ImGui's disabled style does it: the
  // button colour with its alpha multiplied by DisabledAlpha. Finding vertices of this colour
  // shows the button was drawn disabled.
  ImVec4 disabled_button = style.Colors[ImGuiCol_Button];
  disabled_button.w *= style.DisabledAlpha;
  const auto button = test::colour_bounds(data, ImGui::ColorConvertFloat4ToU32(disabled_button));
  // FrameBg is the background colour of the consent check box.
  const auto box = test::colour_bounds(data, ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_FrameBg]));
  ASSERT_GT(button.count, 0) << "no disabled button drawn";
  ASSERT_GT(box.count, 0) << "no check box drawn";

  // Unticked: the button does nothing.
  view.click(centre(button), state);
  // One more frame after the click shows that no start was deferred. The job count stays 0 and the
  // status keeps its default value.
  view.frame(state);
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(state.installer_status, InstallerStatus{});

  // Ticking the box sets rom_consent, which enables the button. The worker is stopped before
  // `starts` is read, so the job has run by the time it is counted.
  view.click(centre(box), state);
  EXPECT_TRUE(state.rom_consent);
  view.click(centre(button), state);
  state.installer_worker.stop();
  EXPECT_EQ(starts, 1);
  // A started installation leaves the tab Running, with a receiver kept for later drains.
  EXPECT_TRUE(std::holds_alternative<InstallerStatus::Running>(state.installer_status.value));
  EXPECT_TRUE(state.installer_receiver.has_value());
}

// A Running status with no lines shows "Starting...". With lines, only the last one is shown, so
// "Downloading" appears nowhere in the log.
TEST_F(RomsTab, RunningShowsTheSpinnerAndTheLastLine) {
  state.installer_status.value = InstallerStatus::Running{};
  view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "Starting...")) << view.logged;
  state.installer_status.value = InstallerStatus::Running{{"Downloading https://a/b.zip...", "Extracting and installing..."}};
  view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "Extracting and installing...")) << view.logged;
  EXPECT_EQ(view.logged.find("Downloading"), std::string::npos);
}

// Being Running outweighs consent: the button is drawn disabled and a click on it starts nothing.
TEST_F(RomsTab, RunningDisablesTheButtonEvenWithConsent) {
  std::atomic<int> starts = 0;
  state.installer_job = counting_job(starts);
  state.rom_consent = true;
  state.installer_status.value = InstallerStatus::Running{};
  view.ui.frames(2, [] {});
  ImDrawData* data = view.frame(state);
  const ImGuiStyle& style = ImGui::GetStyle();
  ImVec4 disabled_button = style.Colors[ImGuiCol_Button];
  disabled_button.w *= style.DisabledAlpha;
  const auto button = test::colour_bounds(data, ImGui::ColorConvertFloat4ToU32(disabled_button));
  ASSERT_GT(button.count, 0);
  view.click(centre(button), state);
  EXPECT_EQ(starts, 0);
}

// Format: two spaces, the name, a dash, the size, and the CRC as 0x followed by eight lowercase
// hex digits. For example, 0x0000beef prints as is and 5 prints as 0x00000005. The note depends on
// had_previous and on whether previous_crc32 equals crc32. In the last case both values are 7, but
// had_previous is false, so no note is added.
TEST(InstalledRomLine, TextAndNotes) {
  struct Case {
    const char* file_name;
    bool had_previous;
    uint32_t previous_crc32;
    uint64_t size;
    uint32_t crc32;
    const char* line;
  };
  const Case cases[] = {
      {"OS6128-AZERTY.rom", false, 0, 32768, 0x1234abcd, "  OS6128-AZERTY.rom — 32768 bytes, CRC32 0x1234abcd"},
      {"AMSDOS.ROM", true, 0x0000beef, 16384, 0x0000beef,
       "  AMSDOS.ROM — 16384 bytes, CRC32 0x0000beef (matches the file already there)"},
      {"AmstradDiagUpper.rom", true, 1, 16384, 0xfedcba98,
       "  AmstradDiagUpper.rom — 16384 bytes, CRC32 0xfedcba98 (replaced a DIFFERENT file that was already there)"},
      // The earlier CRC-32 means nothing without an earlier file.
      {"AMSDOS.ROM", false, 7, 5, 7, "  AMSDOS.ROM — 5 bytes, CRC32 0x00000007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const InstalledRom rom{c.file_name, c.had_previous, c.previous_crc32, c.size, c.crc32};
    EXPECT_EQ(installed_rom_line(rom), c.line);
  }
}

// A Done status draws the green heading and one line per file, with no red anywhere.
TEST_F(RomsTab, DoneShowsTheSuccessLines) {
  state.installer_status.value = InstallerStatus::Done{{{"OS6128-AZERTY.rom", false, 0, 32768, 0xabc},
                                                        {"AMSDOS.ROM", true, 0x5, 16384, 0x5}}};
  ImDrawData* data = view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "Installation complete — the machine has been power-cycled.")) << view.logged;
  EXPECT_TRUE(has_line(view.logged, "  OS6128-AZERTY.rom — 32768 bytes, CRC32 0x00000abc")) << view.logged;
  EXPECT_TRUE(has_line(view.logged, "  AMSDOS.ROM — 16384 bytes, CRC32 0x00000005 (matches the file already there)"))
      << view.logged;
  EXPECT_TRUE(test::drew_colour(data, GREEN));
  EXPECT_FALSE(test::drew_colour(data, RED));
  // The installer view stays, even though the set may now be complete.
  EXPECT_TRUE(view.logged.find("Install ROMs") != std::string::npos);
  EXPECT_EQ(view.logged.find("Diagnostic"), std::string::npos);

  // Why the optional diagnostic ROM is missing stays under the files.
  const std::string skipped = "Diagnostic ROM install failed (optional, skipped): Download failed (https://x/d.zip): "
                              "http status: 404";
  // The skip line is set after the first frame and the tab is drawn again. Comparing the `find`
  // positions shows the skip line comes after the file lines.
  std::get<InstallerStatus::Done>(state.installer_status.value).skipped_line = skipped;
  view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "  AMSDOS.ROM — 16384 bytes, CRC32 0x00000005 (matches the file already there)"));
  EXPECT_TRUE(has_line(view.logged, skipped)) << view.logged;
  EXPECT_LT(view.logged.find("AMSDOS.ROM"), view.logged.find(skipped));
}

// A failure is prefixed "Installation failed: " and drawn in red, with no green.
TEST_F(RomsTab, FailureInRed) {
  state.installer_status.value = InstallerStatus::Failed{"Download failed (https://x/y.zip): http status: 404"};
  ImDrawData* data = view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "Installation failed: Download failed (https://x/y.zip): http status: 404"))
      << view.logged;
  const auto red = test::colour_bounds(data, RED);
  EXPECT_GT(red.count, 0);
  EXPECT_FALSE(test::drew_colour(data, GREEN));
}

// The same made-up bytes stand in for both required files. With both present, the tab reports the
// set installed in green, offers no install button, and adds the optional-diagnostic note until
// the diagnostic file is also present.
TEST_F(RomsTab, InstalledSetOffersNoInstallation) {
  const std::vector<uint8_t> rom_bytes = test::made_up_rom(32768, 4);
  test::put_file(home.rom_dir() / "OS6128-AZERTY.rom", rom_bytes);
  test::put_file(home.rom_dir() / "AMSDOS.ROM", rom_bytes);
  ImDrawData* data = view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "ROMs installed.")) << view.logged;
  EXPECT_TRUE(has_line(view.logged, "(Diagnostic ROM not installed — optional, only used in diagnostic mode.)"));
  EXPECT_EQ(view.logged.find("Install ROMs"), std::string::npos);
  EXPECT_TRUE(test::drew_colour(data, GREEN));

  test::put_file(home.rom_dir() / "AmstradDiagUpper.rom", rom_bytes);
  view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "ROMs installed."));
  EXPECT_EQ(view.logged.find("Diagnostic"), std::string::npos);

  // The check follows the configured paths: a missing configured file.
  RomConfig elsewhere;
  // A RomConfig whose AMSDOS path points to a missing file brings the installer back, even though
  // the default folder is complete.
  elsewhere.amsdos = "~/nowhere/AMSDOS.ROM";
  view.frame(state, elsewhere);
  EXPECT_TRUE(view.logged.find("Install ROMs") != std::string::npos);
}

// A receiver with scripted messages already waiting, and whether its sender
// is still alive.
InstallerReceiver scripted(std::vector<InstallerMessage> messages, std::optional<InstallerSender>* keep_open) {
  // Messages are queued before the receiver is returned. With `keep_open` null, the sender is
  // destroyed on return, so the receiver finds the channel closed once the queue is empty.
  // Otherwise the sender is moved out and stays alive.
  auto channel = new_installer_channel();
  for (auto& message : messages) EXPECT_TRUE(channel.sender.send(std::move(message)));
  if (keep_open != nullptr) *keep_open = std::move(channel.sender);
  return std::move(channel.receiver);
}

// What the table shows: lines append only while Running. The first Done or Failed ends the drain
// and drops the receiver, so later messages such as "after", or a Done sent after Failed, are
// never applied. A closed channel while Running becomes the interrupted failure. When not Running,
// late lines are dropped but the receiver is kept while its sender lives. Only Done sends a power
// cycle.
TEST_F(RomsTab, DrainingRules) {
  const std::vector<InstalledRom> roms = {{"AMSDOS.ROM", false, 0, 3, 9}};
  struct Case {
    const char* label;
    InstallerStatus before;
    std::vector<InstallerMessage> messages;
    bool sender_alive;
    InstallerStatus after;
    bool receiver_kept;
    int power_cycles;
  };
  const auto running = [](std::vector<std::string> lines) { return InstallerStatus{InstallerStatus::Running{lines}}; };
  const std::vector<Case> cases = {
      {"nothing yet", running({}), {}, true, running({}), true, 0},
      {"lines appended", running({"a"}), {progress("b"), progress("c")}, true, running({"a", "b", "c"}), true, 0},
      {"done", running({"a"}), {progress("b"), done(roms), progress("after")}, true,
       InstallerStatus{InstallerStatus::Done{roms}}, false, 1},
      {"done after a skipped diagnostic ROM", running({"a"}), {progress("skip"), done(roms, "skip")}, true,
       InstallerStatus{InstallerStatus::Done{roms, "skip"}}, false, 1},
      {"failed", running({}), {failed("boom"), done(roms)}, true, InstallerStatus{InstallerStatus::Failed{"boom"}},
       false, 0},
      {"closed while running", running({"a"}), {progress("b")}, false,
       InstallerStatus{InstallerStatus::Failed{"Installation interrupted unexpectedly."}}, false, 0},
      {"lines dropped when not running", InstallerStatus{InstallerStatus::Failed{"old"}}, {progress("late")}, true,
       InstallerStatus{InstallerStatus::Failed{"old"}}, true, 0},
      {"closed when not running", InstallerStatus{InstallerStatus::Done{roms}}, {}, false,
       InstallerStatus{InstallerStatus::Done{roms}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RomsTabState tab;
    tab.installer_status = c.before;
    std::optional<InstallerSender> sender;
    // `sender` lives until the end of this iteration when the case keeps it alive. Otherwise
    // scripted drops it and the channel closes.
    tab.installer_receiver = scripted(c.messages, c.sender_alive ? &sender : nullptr);
    drain_installer_channel(tab, commands.sender);
    EXPECT_EQ(tab.installer_status, c.after);
    EXPECT_EQ(tab.installer_receiver.has_value(), c.receiver_kept);
    const auto sent = sent_commands();
    ASSERT_EQ(static_cast<int>(sent.size()), c.power_cycles);
    // The only command expected is a power cycle with empty text fields.
    for (const ConsoleCommand& command : sent) EXPECT_EQ(command, (ConsoleCommand{"", CommandCode::PowerCycle, ""}));
    // Draining again changes nothing and never sends a second power cycle.
    drain_installer_channel(tab, commands.sender);
    EXPECT_EQ(tab.installer_status, c.after);
    EXPECT_TRUE(sent_commands().empty());
  }
}

// The job finishes and its sender is gone before anything drains. Status stays Running and no
// command is sent until drain_installer_channel reads the queued messages. Then Done arrives,
// along with exactly one power cycle.
TEST_F(RomsTab, ResultWaitsForTheWindowToOpen) {
  // The installation ends while the configuration window is closed (nobody
  // drains): the result and the power cycle come when it is next drained.
  const std::vector<InstalledRom> roms = {{"AMSDOS.ROM", false, 0, 3, 9}};
  state.installer_job = [&roms](InstallerSender sender, std::stop_token) {
    (void)sender.send(progress("Downloading..."));
    (void)sender.send(done(roms));
  };
  start_rom_installation(state);
  state.installer_worker.stop();  // finished, sending end gone
  EXPECT_EQ(state.installer_status, InstallerStatus{InstallerStatus::Running{}});
  EXPECT_TRUE(sent_commands().empty());
  drain_installer_channel(state, commands.sender);
  EXPECT_EQ(state.installer_status, InstallerStatus{InstallerStatus::Done{roms}});
  EXPECT_EQ(sent_commands(), (std::vector<ConsoleCommand>{{"", CommandCode::PowerCycle, ""}}));
}

// The job sends a line and then throws, so the channel closes without a Done or Failed message.
// The drain turns this into the interrupted failure, drops the receiver and sends no power cycle.
TEST_F(RomsTab, ThrowingInstallerEndsInterrupted) {
  state.installer_job = [](InstallerSender sender, std::stop_token) {
    (void)sender.send(progress("Downloading..."));
    throw std::runtime_error("bad_alloc");
  };
  start_rom_installation(state);
  state.installer_worker.stop();  // the thread has ended: only the channel is left
  drain_installer_channel(state, commands.sender);
  EXPECT_EQ(state.installer_status, InstallerStatus{InstallerStatus::Failed{"Installation interrupted unexpectedly."}});
  EXPECT_FALSE(state.installer_receiver.has_value());
  view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "Installation failed: Installation interrupted unexpectedly.")) << view.logged;
  EXPECT_TRUE(sent_commands().empty());
}

// The archive stores the ROMs under the names CPC6128.ROM (deflated) and CPCADOS.ROM. They are
// expected to be installed as OS6128-AZERTY.rom and AMSDOS.ROM. The diagnostic URL answers 404, so
// the installation ends Done with a skip line.
TEST_F(RomsTab, InstallsFromTheServerAndPowerCyclesOnce) {
  // The whole path the user takes, with the real installer against the local
  // server: tick, click, frames with the window open until it is done.
  test::TestHttpsServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const auto os = test::made_up_rom(32768, 1);
  const auto amsdos = test::made_up_rom(16384, 2);
  test::put_file(server.files_dir() / "azerty.zip",
                 test::build_zip({{"CPC6128.ROM", os, test::ZipMethod::Deflate}, {"CPCADOS.ROM", amsdos}}));
  InstallerSettings settings;
  settings.main_archive.url = server.url("files/azerty.zip");
  settings.diagnostic_archive.url = server.url("status/404");
  // Points the installer's HTTPS settings at the test server's CA file.
  settings.https.ca_file = server.ca_file().string();
  state.installer_job = rom_installer_job(settings);
  state.rom_consent = true;

  start_rom_installation(state);
  // The loop drains and draws every 10 ms until the status leaves Running. The 60-second deadline
  // makes a stuck installer fail the test instead of hanging it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::holds_alternative<InstallerStatus::Running>(state.installer_status.value) &&
         std::chrono::steady_clock::now() < give_up) {
    drain_installer_channel(state, commands.sender);
    view.frame(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::vector<InstalledRom> expected = {{"OS6128-AZERTY.rom", false, 0, os.size(), crc32_of(os)},
                                              {"AMSDOS.ROM", false, 0, amsdos.size(), crc32_of(amsdos)}};
  const std::string skipped = "Diagnostic ROM install failed (optional, skipped): Download failed (" +
                              settings.diagnostic_archive.url + "): http status: 404";
  EXPECT_EQ(state.installer_status, (InstallerStatus{InstallerStatus::Done{expected, skipped}}));
  view.frame(state);
  EXPECT_TRUE(has_line(view.logged, "Installation complete — the machine has been power-cycled."));
  // The skip line came in the same drain as Done, and stays on view.
  EXPECT_TRUE(has_line(view.logged, skipped)) << view.logged;
  // Many drains ran during the loop, yet only one power cycle was sent.
  EXPECT_EQ(sent_commands(), (std::vector<ConsoleCommand>{{"", CommandCode::PowerCycle, ""}}));
  // The files were written to the temporary home's ROM folder, which the default RomConfig checks.
  EXPECT_EQ(check_rom_files(RomConfig{}), ROM_SET_COMPLETE);
}

}  // namespace
}  // namespace corvina
