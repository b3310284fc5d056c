// The host cursor in the real program under a private Xvfb: over the quick
// command bar's input field it is the text cursor, over the picture it is
// the arrow again, and with every panel closed it is hidden over the main
// window, as before. The cursor is read back through the XFixes extension.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "program_harness.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

constexpr const char* CURSOR_TEST_MAIN_TITLE = "Corvina - 2.1.0";

// The cursor X shows, as its size, hot spot and ARGB pixels.
struct CursorPicture {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const CursorPicture&) const = default;
  bool blank() const {
    return std::all_of(pixels.begin(), pixels.end(), [](unsigned long p) { return (p >> 24) == 0; });
  }
};

// A second connection to the display: moves the pointer and reads the
// cursor.
class PointerSession {
 public:
  PointerSession() : display_(XOpenDisplay(nullptr)) {
    int event_base = 0;
    int error_base = 0;
    if (display_ != nullptr && !XFixesQueryExtension(display_, &event_base, &error_base)) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  PointerSession(const PointerSession&) = delete;
  PointerSession& operator=(const PointerSession&) = delete;
  ~PointerSession() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // A real pointer motion to (x, y) inside the window, in two steps so the
  // program sees it move.
  void move_to(unsigned long window, int x, int y) {
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_, -1, root_x - 2, root_y, CurrentTime);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XSync(display_, False);
  }

  CursorPicture cursor() {
    CursorPicture picture;
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.hot_x = image->xhot;
    picture.hot_y = image->yhot;
    picture.pixels.assign(image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height);
    XFree(image);
    return picture;
  }

 private:
  ::Display* display_ = nullptr;
};

TEST(HostCursorProgram, TextCursorOverTheFieldArrowOverThePictureHiddenWithNoPanel) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  test::TempHome home(true);  // no ROMs: the configuration window opens by itself
  CORVINA_REQUIRE_XVFB(display);
  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  PointerSession pointer;
  ASSERT_TRUE(pointer.ok()) << "no XFixes";
  const std::optional<unsigned long> main = x.wait_for_window(CURSOR_TEST_MAIN_TITLE, 60s);
  ASSERT_TRUE(main.has_value()) << program.error_output();
  ASSERT_TRUE(x.wait_until([&] { return !x.picture(*main).rgb.empty(); }, 30s));

  // F10: the quick command bar's field along the bottom edge.
  const std::vector<uint8_t> before = x.picture(*main).rgb;
  x.press_key(*main, "F10");
  ASSERT_TRUE(x.wait_until([&] { return x.picture(*main).rgb != before; }, 30s)) << "F10 opened no bar";

  pointer.move_to(*main, 600, 300);  // the picture, right of the configuration window
  CursorPicture arrow;
  ASSERT_TRUE(x.wait_until(
      [&] {
        arrow = pointer.cursor();
        return !arrow.pixels.empty() && !arrow.blank();
      },
      30s))
      << "no cursor over the picture while panels are open";

  CursorPicture over_field;
  const auto over_the_field = [&] {
    pointer.move_to(*main, 400, 585);
    over_field = pointer.cursor();
    return !over_field.blank() && over_field != arrow;
  };
  EXPECT_TRUE(x.wait_until(over_the_field, 30s)) << "the cursor kept its shape over the text field";

  const auto back_on_the_picture = [&] {
    pointer.move_to(*main, 600, 300);
    return pointer.cursor() == arrow;
  };
  EXPECT_TRUE(x.wait_until(back_on_the_picture, 30s)) << "no arrow over the picture again";

  // Every panel closed, pointer over the main window: hidden.
  x.press_key(*main, "F10");
  x.press_key(*main, "F6");
  const auto hidden = [&] {
    pointer.move_to(*main, 600, 300);
    return pointer.cursor().blank();
  };
  EXPECT_TRUE(x.wait_until(hidden, 30s)) << "the cursor shows over the main window with no panel open";
  EXPECT_EQ(program.stop(SIGTERM), std::optional<int>(0)) << program.error_output();
}

}  // namespace
}  // namespace corvina
