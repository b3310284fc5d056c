// A failed installation as a new user sees it, in the real program under
// Xvfb: started with an empty home directory, the configuration window opens
// on the ROMs tab; ticking the consent box and pressing "Install ROMs" with
// an archive address nobody answers fails at once, and the red failure text
// must show inside the configuration window, without scrolling, while the
// window grows to hold it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "program_harness.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"
#include "installer_window.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* FAILURE_TEST_MAIN_TITLE = "Corvina - 2.1.0";
// The configuration window's left edge and default width.
constexpr int FAILURE_TEST_WINDOW_LEFT = 8;
constexpr int FAILURE_TEST_WINDOW_RIGHT = 8 + 420;

using Rgb = test::PictureRgb;
using test::pixel;

// Where the failure text's red, RGB(230, 90, 90), shows. Its glyphs are thin
// and blended with the window's dark fill, so a pixel counts when it is
// clearly red: bright in red, with less than half as much green and less
// than two thirds as much blue (the magenta screen behind has as much blue
// as red).
struct RedRows {
  int count = 0;
  int min_x = 1 << 30;
  int max_x = -1;
  int min_y = 1 << 30;
  int max_y = -1;
};
RedRows red_pixels(const test::WindowPicture& picture) {
  RedRows red;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb c = pixel(picture, x, y);
      if (c[0] < 120 || c[0] <= 2 * c[1] || 2 * c[0] <= 3 * c[2]) continue;
      ++red.count;
      red.min_x = std::min(red.min_x, x);
      red.max_x = std::max(red.max_x, x);
      red.min_y = std::min(red.min_y, y);
      red.max_y = std::max(red.max_y, y);
    }
  }
  return red;
}

TEST(RomsInstallFailureProgram, TheFailureTextShowsInsideTheWindowWithoutScrolling) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  test::TempHome home(true);
  CORVINA_REQUIRE_XVFB(display);
  // Nothing listens on port 1: the download fails as soon as it starts (on
  // a machine behind a proxy too).
  const test::ScopedEnv no_proxy("no_proxy", "127.0.0.1");
  const test::ScopedEnv no_proxy_upper("NO_PROXY", "127.0.0.1");
  const test::ScopedEnv main_url("CORVINA_ROM_ARCHIVE_URL", "https://127.0.0.1:1/azerty.zip");
  const test::ScopedEnv diag_url("CORVINA_DIAGNOSTIC_ROM_ARCHIVE_URL", "https://127.0.0.1:1/AmstradDiag.zip");

  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  const std::optional<unsigned long> main = x.wait_for_window(FAILURE_TEST_MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  ASSERT_EQ(x.size(*main), (std::pair<int, int>{800, 600}));

  test::WindowPicture picture;
  test::consent_and_install(x, *main, program, &picture);
  if (HasFatalFailure()) return;
  const auto clicked = std::chrono::steady_clock::now();  // just after "Install ROMs"
  EXPECT_EQ(red_pixels(picture).count, 0) << "red before the installation";

  // The failure text, red, in full view: the window grew to hold it.
  RedRows red;
  const bool shown = x.wait_until(
      [&] {
        picture = x.picture(*main);
        red = red_pixels(picture);
        return red.count > 0;
      },
      30s);
  ASSERT_TRUE(shown) << "no failure text in sight\n" << program.error_output();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
  RecordProperty("seconds_to_failure_text", std::to_string(seconds));
  // Let the window settle on its new height (two pictures in a row alike),
  // then look again.
  ASSERT_TRUE(x.wait_until(
      [&] {
        test::WindowPicture now = x.picture(*main);
        const bool still = now.rgb == picture.rgb;
        picture = std::move(now);
        return still;
      },
      30s));
  red = red_pixels(picture);
  ASSERT_GT(red.count, 0);
  EXPECT_GE(red.min_x, FAILURE_TEST_WINDOW_LEFT);
  EXPECT_LE(red.max_x, FAILURE_TEST_WINDOW_RIGHT);
  // The window's bottom edge: going down its left inner column from the
  // text, the first pixel of the screen behind it.
  const Rgb screen = pixel(picture, 700, 500);
  int bottom = red.max_y;
  while (bottom < picture.height && pixel(picture, FAILURE_TEST_WINDOW_LEFT + 4, bottom) != screen) ++bottom;
  EXPECT_LT(bottom, picture.height - 1) << "the window reaches the main window's bottom";
  EXPECT_GT(bottom, red.max_y + 2) << "the text is at the window's very edge";
  EXPECT_EQ(program.stop(SIGTERM), std::optional<int>(0)) << program.error_output();
}

}  // namespace
}  // namespace corvina
