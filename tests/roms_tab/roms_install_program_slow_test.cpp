// The whole installation as a user makes it, in the real program under Xvfb:
// started with an empty home directory, it opens the configuration window on
// the ROMs tab; ticking the consent box and pressing "Install ROMs" fetches
// the archives from the local HTTPS server (the installer's addresses come
// from the environment), and the machine power-cycles into BASIC's "Ready",
// the picture compared with what the core renders for the same ROMs.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/step.h"
#include "core/video.h"
#include "program_harness.h"
#include "support/rom_machine.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"
#include "test_files.h"
#include "test_https_server.h"
#include "zip_builder.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* MAIN_TITLE = "Corvina - 2.1.0";
// Where the ROMs tab puts its controls in the 800 x 600 main window at
// start-up (the configuration window at its default place and width).
constexpr int CONSENT_BOX_X = 25;
constexpr int CONSENT_BOX_Y = 131;
constexpr int INSTALL_BUTTON_X = 54;
constexpr int INSTALL_BUTTON_Y = 164;

size_t picture_hash(std::string_view rgb) { return std::hash<std::string_view>{}(rgb); }

std::array<uint8_t, 3> pixel(const test::WindowPicture& picture, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
  if (picture.rgb.size() < at + 3) return {0, 0, 0};
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// A rectangle of the picture's bytes, for comparing a control before and
// after a click.
std::vector<uint8_t> region(const test::WindowPicture& picture, int x, int y, int width, int height) {
  std::vector<uint8_t> bytes;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      const std::array<uint8_t, 3> p = pixel(picture, column, row);
      bytes.insert(bytes.end(), p.begin(), p.end());
    }
  }
  return bytes;
}

TEST(RomsInstallProgram, ConsentAndInstallInTheWindowBootToReady) {
  if (test::program_path().empty()) GTEST_SKIP() << "the corvina program is not built";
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

  // The consent box is drawn (a frame colour, not the one-coloured picture
  // of a machine without ROMs behind it, which is not black: a black pixel
  // is a window not drawn yet).
  test::WindowPicture picture;
  std::array<uint8_t, 3> behind{};
  ASSERT_TRUE(x.wait_until(
      [&] {
        behind = pixel(x.picture(*main), 700, 500);
        return behind != std::array<uint8_t, 3>{0, 0, 0};
      },
      30s));
  ASSERT_TRUE(x.wait_until(
      [&] {
        picture = x.picture(*main);
        return pixel(picture, CONSENT_BOX_X, CONSENT_BOX_Y) != behind &&
               pixel(picture, INSTALL_BUTTON_X, INSTALL_BUTTON_Y) != behind;
      },
      30s))
      << program.error_output();

  // "Install ROMs" is greyed out until the box is ticked: wait for the
  // button to change before clicking it.
  const auto install_button = [&] { return region(x.picture(*main), INSTALL_BUTTON_X - 10, INSTALL_BUTTON_Y - 4, 20, 8); };
  const std::vector<uint8_t> button_before = install_button();
  x.click(*main, CONSENT_BOX_X, CONSENT_BOX_Y);
  ASSERT_TRUE(x.wait_until([&] { return install_button() != button_before; }, 30s)) << "the box was not ticked";
  x.click(*main, INSTALL_BUTTON_X, INSTALL_BUTTON_Y);

  // Installed: the files are in place and the machine was power-cycled.
  EXPECT_TRUE(x.wait_until([&] { return std::filesystem::exists(home.rom_dir() / "OS6128-AZERTY.rom"); }, 30s))
      << program.error_output();
  // The configuration window stays open over the screen; the machine has
  // been power-cycled once the picture beside it shows the colour of the
  // reference prompt there (the window must stay open until then: it is
  // what hands the installer's answer on). F6 closes it, then the window
  // shows exactly the reference prompt.
  const size_t beside = (500 * static_cast<size_t>(FRAME_WIDTH) + 700) * 3;
  const std::array<uint8_t, 3> ready_beside = {frame.pixels[beside], frame.pixels[beside + 1], frame.pixels[beside + 2]};
  ASSERT_NE(ready_beside, behind);
  EXPECT_TRUE(x.wait_until([&] { return pixel(x.picture(*main), 700, 500) == ready_beside; }, 60s))
      << program.error_output();
  x.press_key(*main, "F6");
  const bool shown = x.wait_until(
      [&] {
        picture = x.picture(*main);
        const std::string_view bytes(reinterpret_cast<const char*>(picture.rgb.data()), picture.rgb.size());
        return ready_frames.contains(picture_hash(bytes));
      },
      60s);
  EXPECT_TRUE(shown) << "the window never showed the Ready prompt; " << test::differing_pixels(picture, frame)
                     << " pixels differ\n"
                     << program.error_output();
  EXPECT_EQ(program.stop(SIGTERM), std::optional<int>(0)) << program.error_output();
}

}  // namespace
}  // namespace corvina
