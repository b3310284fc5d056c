// Keeping windows on the screen: the rectangle rules and the zoom fallback,
// without SDL.
#include <gtest/gtest.h>

#include <string>

#include "corvina/app/window_fit.h"

namespace corvina {
namespace {

// Rectangles are x, y, width, height; this one is the whole 1920 x 1200 Xvfb screen with no panel.
constexpr ScreenRect SCREEN_1920x1200{0, 0, 1920, 1200};
// A desktop with a 32-pixel panel at the top and a frame with a 30-pixel
// title bar and 2-pixel edges.
constexpr ScreenRect BELOW_A_PANEL{0, 32, 1920, 1168};
// The title bar comes first, then the three 2-pixel edges, so a client area sits 30 rows below its
// frame's top and 2 pixels in from each side.
constexpr WindowBorders FRAMED{30, 2, 2, 2};

// Each row gives a client rectangle, the frame around it and the usable area, and expects the
// smallest move or shrink that puts the framed window inside that area.
TEST(WindowFit, WindowIsShrunkAndMovedOnlyAsFarAsNeeded) {
  struct Row {
    const char* what;
    ScreenRect client;
    WindowBorders borders;
    ScreenRect usable;
    ScreenRect want;
  };
  // Worked cases: with the panel at row 32 and a 30-row title bar, the client top becomes 62 and
  // its height 1168 - 30 - 2 = 1136; off the bottom right, 1920 - 800 = 1120 and 1200 - 600 = 600;
  // off the left with a frame, x becomes 2 so the left edge lands on column 0; the usable area can
  // start at 1920, so a second screen's origin counts.
  const Row rows[] = {
      {"fits: unchanged", {560, 300, 800, 600}, {}, SCREEN_1920x1200, {560, 300, 800, 600}},
      {"the status window centred on 1200 rows: its title bar was above the screen", {510, -25, 900, 1250}, {},
       SCREEN_1920x1200, {510, 0, 900, 1200}},
      {"the same with a panel and a frame", {510, -25, 900, 1250}, FRAMED, BELOW_A_PANEL, {510, 62, 900, 1136}},
      {"off the right and bottom edges: moved back", {1500, 1000, 800, 600}, {}, SCREEN_1920x1200,
       {1120, 600, 800, 600}},
      {"off the left edge with a frame", {-100, 100, 800, 600}, FRAMED, SCREEN_1920x1200, {2, 100, 800, 600}},
      {"wider and taller than the screen", {0, 0, 4000, 3000}, FRAMED, BELOW_A_PANEL, {2, 62, 1916, 1136}},
      {"a second screen to the right", {1800, 100, 800, 600}, {}, {1920, 0, 1280, 1024}, {1920, 100, 800, 600}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // SCOPED_TRACE above labels a failure with the row's text, so one failing row does not hide
    // which case it was.
    EXPECT_EQ(fit_window(row.client, row.borders, row.usable), row.want);
  }
}

TEST(WindowFit, CentredInTheUsableAreaWithItsFrame) {
  // Centring splits the spare room evenly: (1920 - 800) / 2 = 560 and (1200 - 600) / 2 = 300; a
  // size equal to the room gets 0 spare on that axis.
  EXPECT_EQ(centre_window({800, 600}, {}, SCREEN_1920x1200), (ScreenRect{560, 300, 800, 600}));
  EXPECT_EQ(centre_window({1600, 1200}, {}, SCREEN_1920x1200), (ScreenRect{160, 0, 1600, 1200}));
  // Room 1916 x 1136 from (2, 62): the title bar starts at row 32, below the panel.
  EXPECT_EQ(centre_window({800, 600}, FRAMED, BELOW_A_PANEL), (ScreenRect{560, 330, 800, 600}));
  // A window larger than the room is not centred but cut to the room and placed at its corner.
  EXPECT_EQ(centre_window({2400, 1800}, FRAMED, BELOW_A_PANEL), (ScreenRect{2, 62, 1916, 1136}));
}

// Each row names the wanted level and the room, and expects the level used, its size, whether the
// wanted level fitted, and the message shown when it did not.
TEST(WindowFit, ZoomGivesWayToTheLargestLevelThatFits) {
  struct Row {
    ZoomLevel wanted;
    WindowSize room;
    ZoomLevel level;
    WindowSize size;
    bool fits;
    const char* message;  // when it does not fit
  };
  // Fitting is inclusive (1600 x 1200 fits exactly, 1599 does not); when even x1 is too big, the
  // level stays x1, each axis is cut to the room, as 800 x 540, and the message gives the bare
  // size instead of a level.
  const Row rows[] = {
      {ZoomLevel::X3, {2560, 1900}, ZoomLevel::X3, {2400, 1800}, true, ""},
      {ZoomLevel::X3, {1920, 1200}, ZoomLevel::X2, {1600, 1200}, false,
       "x3 (2400 x 1800) does not fit on this screen: using x2 (1600 x 1200)"},
      {ZoomLevel::X3, {1916, 1136}, ZoomLevel::X1, {800, 600}, false,
       "x3 (2400 x 1800) does not fit on this screen: using x1 (800 x 600)"},
      {ZoomLevel::X2, {1600, 1200}, ZoomLevel::X2, {1600, 1200}, true, ""},
      {ZoomLevel::X2, {1599, 1200}, ZoomLevel::X1, {800, 600}, false,
       "x2 (1600 x 1200) does not fit on this screen: using x1 (800 x 600)"},
      {ZoomLevel::X1, {800, 600}, ZoomLevel::X1, {800, 600}, true, ""},
      {ZoomLevel::X1, {1024, 540}, ZoomLevel::X1, {800, 540}, false,
       "x1 (800 x 600) does not fit on this screen: using 800 x 540"},
      {ZoomLevel::X3, {640, 480}, ZoomLevel::X1, {640, 480}, false,
       "x3 (2400 x 1800) does not fit on this screen: using 640 x 480"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(zoom_config_text(row.wanted)) + " in " + std::to_string(row.room.width) + " x " +
                 std::to_string(row.room.height));
    const ZoomFit fit = fit_zoom(row.wanted, row.room);
    EXPECT_EQ(fit.level, row.level);
    EXPECT_EQ(fit.size, row.size);
    EXPECT_EQ(fit.fits, row.fits);
    if (!fit.fits) {
      EXPECT_EQ(zoom_fit_message(row.wanted, fit), row.message);
    }
  }
}

// The room is the usable area less the frame on both sides: 1920 - 2 - 2 = 1916 and 1168 - 30 - 2
// = 1136; a frame larger than the area leaves 1 x 1, never zero or less.
TEST(WindowFit, RoomIsTheUsableAreaLessTheFrame) {
  EXPECT_EQ(room_for_window(BELOW_A_PANEL, FRAMED), (WindowSize{1916, 1136}));
  EXPECT_EQ(room_for_window(SCREEN_1920x1200, {}), (WindowSize{1920, 1200}));
  EXPECT_EQ(room_for_window({0, 0, 10, 10}, {30, 20, 20, 20}), (WindowSize{1, 1}));
}

}  // namespace
}  // namespace corvina
