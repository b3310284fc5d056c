// The whole installation as a user makes it, in the real program under Xvfb:
// started without a complete ROM set, it opens the configuration window on
// the ROMs tab; ticking the consent box and pressing "Install ROMs" fetches
// the archives from the local HTTPS server (the installer's addresses come
// from the environment). A good archive power-cycles the machine into
// BASIC's "Ready", the picture compared with what the core renders for the
// same ROMs; a bad one shows the failure in red and leaves the ROM folder
// as it was. Every wait is for something the window shows.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/machine/step.h"
#include "core/machine/video.h"
#include "program_harness.h"
#include "support/rom_machine.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"
#include "test_files.h"
#include "test_https_server.h"
#include "installer_window.h"
#include "zip_builder.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";
using test::CONSENT_BOX_X;
using test::CONSENT_BOX_Y;
using test::consent_and_install;
using test::pixel;

size_t picture_hash(std::string_view rgb) { return std::hash<std::string_view>{}(rgb); }

// The installer's success and failure texts are drawn in a green and a red
// that nothing else in the configuration window uses. The font is
// anti-aliased, so few glyph pixels reach the exact colour: a text pixel is
// one in which that colour's main channel clearly dominates the others.
enum class TextTint { Success, Failure };

// Left of the disk-activity dot (red, in the top right corner); the CPC
// screen at start-up is blue and yellow.
constexpr int SEARCH_RIGHT = 700;

size_t count_tinted(const test::WindowPicture& picture, TextTint tint) {
  size_t count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < std::min(picture.width, SEARCH_RIGHT); ++x) {
      const std::array<uint8_t, 3> rgb = pixel(picture, x, y);
      const int r = rgb[0];
      const int g = rgb[1];
      const int b = rgb[2];
      const int main = tint == TextTint::Success ? g : r;
      const int other = std::max(tint == TextTint::Success ? r : g, b);
      if (main >= 120 && main > other + 50) ++count;
    }
  }
  return count;
}

// A line of text gives hundreds of such pixels.
constexpr size_t TEXT_PIXELS = 50;

// Whether the window shows text of that tint. The installer's result is
// drawn under the button, where the configuration window may need scrolling
// to show it: the wheel is turned down over the window first (at the end of
// the scroll range it changes nothing).
bool shows_text(test::XSession& x, unsigned long window, TextTint tint, test::WindowPicture* picture = nullptr) {
  x.scroll_down(window, CONSENT_BOX_X + 100, CONSENT_BOX_Y, 5);
  test::WindowPicture shown = x.picture(window);
  const bool found = count_tinted(shown, tint) > TEXT_PIXELS;
  if (picture != nullptr) *picture = std::move(shown);
  return found;
}

TEST(RomsInstallProgram, ConsentAndInstallInTheWindowBootToReady) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(diag_rom, "diag/AmstradDiagUpper.rom");
  test::TempHome home(true);
  CORVINA_REQUIRE_XVFB(display);

  // What the window must show once the installed ROMs have booted: BASIC's
  // still prompt, as the core renders it.
  Result<Machine> reference = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(reference.ok());
  std::unordered_set<size_t> ready_frames;
  FrameBuffer frame{std::vector<uint8_t>(FRAME_BYTES, 0)};
  for (int n = 0; n < 120; ++n) {
    run_frame(reference.value());
    if (n < 60) continue;
    render_screen(reference.value(), frame);
    ready_frames.insert(picture_hash(
        std::string_view(reinterpret_cast<const char*>(frame.pixels.data()), frame.pixels.size())));
  }
  ASSERT_EQ(ready_frames.size(), 1u);

  test::TestHttpsServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  test::put_file(server.files_dir() / "azerty.zip",
                 test::build_zip({{"CPC6128.ROM", test::read_file_bytes(system_rom), test::ZipMethod::Deflate},
                                  {"CPCADOS.ROM", test::read_file_bytes(amsdos_rom), test::ZipMethod::Deflate}}));
  test::put_file(server.files_dir() / "AmstradDiag.zip",
                 test::build_zip({{"AmstradDiagUpper.rom", test::read_file_bytes(diag_rom)}}));
  const test::ScopedEnv main_url("CORVINA_ROM_ARCHIVE_URL", server.url("files/azerty.zip"));
  const test::ScopedEnv diag_url("CORVINA_DIAGNOSTIC_ROM_ARCHIVE_URL", server.url("files/AmstradDiag.zip"));
  const test::ScopedEnv ca_file("CORVINA_INSTALLER_CA_FILE", server.ca_file().string());

  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  ASSERT_EQ(x.size(*main), (std::pair<int, int>{800, 600}));

  consent_and_install(x, *main, program);
  if (::testing::Test::HasFatalFailure()) return;

  // Installed: the success lines are shown, which is when the power cycle
  // was sent, and the files are in place.
  test::WindowPicture picture;
  EXPECT_TRUE(x.wait_until([&] { return shows_text(x, *main, TextTint::Success); }, 30s)) << program.error_output();
  EXPECT_TRUE(std::filesystem::exists(home.rom_dir() / "OS6128-AZERTY.rom"));
  // The configuration window stays open over the screen: F6 closes it, then
  // the window shows exactly the reference prompt.
  x.press_key(*main, "F6");
  const bool shown = x.wait_until(
      [&] {
        picture = x.picture(*main);
        const std::string_view bytes(reinterpret_cast<const char*>(picture.rgb.data()), picture.rgb.size());
        return ready_frames.contains(picture_hash(bytes));
      },
      120s);
  EXPECT_TRUE(shown) << "the window never showed the Ready prompt; " << test::differing_pixels(picture, frame)
                     << " pixels differ\n"
                     << program.error_output();
  EXPECT_EQ(program.stop(SIGTERM), std::optional<int>(0)) << program.error_output();
}

TEST(RomsInstallProgram, ArchiveWithAHalfOsImageFailsInTheWindowAndKeepsTheRom) {
  // A good English OS ROM is installed, AMSDOS is not (so the tab offers the
  // installer). The archive's CPC6128.ROM is only the 16 KB OS half: the
  // window says the installation failed, never that it completed, and the
  // installed ROM is untouched.
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  test::TempHome home(true);
  CORVINA_REQUIRE_XVFB(display);
  const std::vector<uint8_t> installed_os = test::read_file_bytes(system_rom);
  test::put_file(home.rom_dir() / "OS6128-AZERTY.rom", installed_os);

  test::TestHttpsServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const std::vector<uint8_t> os_half(installed_os.begin(), installed_os.begin() + 16384);
  test::put_file(server.files_dir() / "azerty.zip",
                 test::build_zip({{"CPC6128.ROM", os_half, test::ZipMethod::Deflate},
                                  {"CPCADOS.ROM", test::read_file_bytes(amsdos_rom), test::ZipMethod::Deflate}}));
  const test::ScopedEnv main_url("CORVINA_ROM_ARCHIVE_URL", server.url("files/azerty.zip"));
  const test::ScopedEnv diag_url("CORVINA_DIAGNOSTIC_ROM_ARCHIVE_URL", server.url("status/404"));
  const test::ScopedEnv ca_file("CORVINA_INSTALLER_CA_FILE", server.ca_file().string());

  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  const std::optional<unsigned long> main = x.wait_for_window(MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();

  consent_and_install(x, *main, program);
  if (::testing::Test::HasFatalFailure()) return;

  test::WindowPicture picture;
  EXPECT_TRUE(x.wait_until([&] { return shows_text(x, *main, TextTint::Failure, &picture); }, 30s))
      << "the window never showed the failure\n"
      << program.error_output();
  EXPECT_EQ(count_tinted(picture, TextTint::Success), 0u) << "a failed installation shown as a success";
  EXPECT_EQ(test::file_bytes(home.rom_dir() / "OS6128-AZERTY.rom"), installed_os);
  EXPECT_EQ(test::folder_names(home.rom_dir()), std::vector<std::string>{"OS6128-AZERTY.rom"});
  EXPECT_EQ(program.stop(SIGTERM), std::optional<int>(0)) << program.error_output();
}

}  // namespace
}  // namespace corvina
