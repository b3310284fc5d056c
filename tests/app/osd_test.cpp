// The on-screen message's lifetime and the disk-activity dot's rule.
#include <gtest/gtest.h>

#include <chrono>

#include "corvina/app/app_state.h"
#include "corvina/app/osd.h"

namespace corvina {
namespace {

using std::chrono::milliseconds;
// A fixed start one hour after Instant{} lets every test express times as exact offsets from it.
const Instant OSD_START = Instant{} + std::chrono::hours(1);

// The expiry is the show time plus two seconds. A message is live strictly before its expiry: at
// 1,999 ms it is live, at 2,000 ms it is not.
TEST(OsdMessage, LivesTwoSecondsFromWhenItIsShown) {
  std::optional<OsdMessage> osd;
  EXPECT_FALSE(osd_live(osd, OSD_START));
  show_osd_message(osd, "CRT shader enabled", OSD_START);
  ASSERT_TRUE(osd.has_value());
  EXPECT_EQ(osd->text, "CRT shader enabled");
  EXPECT_EQ(osd->expiry, OSD_START + OSD_DURATION);
  EXPECT_EQ(OSD_DURATION, std::chrono::seconds(2));
  EXPECT_TRUE(osd_live(osd, OSD_START + milliseconds(1999)));
  EXPECT_FALSE(osd_live(osd, OSD_START + milliseconds(2000)));
}

TEST(OsdMessage, ASecondMessageReplacesTheFirstForAFullTwoSeconds) {
  std::optional<OsdMessage> osd;
  show_osd_message(osd, "first", OSD_START);
  // Showing again at 1,000 ms replaces the text and moves the expiry to 1,000 + 2,000 = 3,000 ms,
  // so the first message's end at 2,000 ms no longer counts.
  show_osd_message(osd, "second", OSD_START + milliseconds(1000));
  EXPECT_EQ(osd->text, "second");
  EXPECT_TRUE(osd_live(osd, OSD_START + milliseconds(2500)));
  // expire_osd_message tells whether a message is still live. At 3,000 ms it also clears the
  // message, which is why osd is empty afterwards.
  EXPECT_TRUE(expire_osd_message(osd, OSD_START + milliseconds(2999)));
  EXPECT_FALSE(expire_osd_message(osd, OSD_START + milliseconds(3000)));
  EXPECT_FALSE(osd.has_value());
}

TEST(OsdMessage, ControllerDisconnected) {
  std::optional<OsdMessage> osd;
  show_controller_disconnected(osd, OSD_START);
  EXPECT_EQ(osd->text, controller_disconnected_text());
  EXPECT_EQ(controller_disconnected_text(), "Controller disconnected");
}

TEST(DiskDot, DueOnlyWhileEnabledAndTransferring) {
  for (uint8_t phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(static_cast<int>(phase));
    // Only phases 1 and 2 show the dot, and only while the indicator is enabled; phases 0 and 3
    // never do.
    EXPECT_EQ(disk_dot_due(true, phase), phase == 1 || phase == 2);
    EXPECT_FALSE(disk_dot_due(false, phase));
  }
}

// The overlay pass runs while a panel is open, a message is live or the dot
// is due; otherwise the picture is drawn alone.
TEST(MainUiPass, RunsOnlyWhenSomethingIsShown) {
  AppState state(build_machine_from_config(Config{}), std::nullopt, false);
  // With nothing open, no message and no dot, only the picture is drawn.
  EXPECT_FALSE(main_ui_pass_due(state, OSD_START));
  state.virtual_keyboard_open = true;
  EXPECT_TRUE(main_ui_pass_due(state, OSD_START));
  state.virtual_keyboard_open = false;
  state.disk_dot_due = true;
  EXPECT_TRUE(main_ui_pass_due(state, OSD_START));
  state.disk_dot_due = false;
  show_osd_message(state.osd, "hello", OSD_START);
  // The pass stops being due at the moment the message expires, by the same rule as osd_live.
  EXPECT_TRUE(main_ui_pass_due(state, OSD_START + milliseconds(1999)));
  EXPECT_FALSE(main_ui_pass_due(state, OSD_START + milliseconds(2000)));
}

}  // namespace
}  // namespace corvina
