#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/applog.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "frame_check.h"
#include "frame_text.h"
#include "support/screen_text.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// The firmware's start-up colours, by its 27-colour numbers (9g + 3r + b):
// 1 (blue) for the border and paper, 24 (bright yellow) for pen 1.
constexpr Rgb kFirmwareBlue{0, 0, 128};
constexpr Rgb kFirmwareBrightYellow{255, 255, 0};

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

bool has_row(const std::vector<std::string>& rows, const std::string& wanted) {
  return std::find(rows.begin(), rows.end(), wanted) != rows.end();
}

TEST(BootPicture, FirmwareSignOnShowsInItsColoursAndPlace) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();

  const std::vector<uint8_t> os_image = test::read_file_bytes(system_rom);
  const auto font = test::find_rom_font(std::span<const uint8_t>(os_image).first(0x4000));
  ASSERT_TRUE(font.has_value()) << "no character set in the OS ROM";

  // Boot until the prompt is on the picture; the firmware needs about two
  // seconds (100 frames), ten are allowed.
  FrameBuffer frame;
  std::vector<std::string> rows;
  for (int frames = 0; frames < 500; ++frames) {
    run_frame(machine);
    if (frames % 25 != 24) continue;
    render_screen(machine, frame);
    rows = test::read_frame_text(frame, *font, kFirmwareBlue, kFirmwareBrightYellow);
    if (has_row(rows, "Ready")) break;
  }
  ASSERT_TRUE(has_row(rows, "Ready")) << "screen reads:\n"
                                      << joined(rows) << "picture: " << test::save_frame_for_inspection(frame, "boot");

  // The sign-on where the firmware prints it: BASIC's screen starts at the
  // top left of the display area, one text row per 16 picture rows. The
  // copyright sign is outside the printable set and reads as '?'.
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[1], " Amstrad 128K Microcomputer  (f3)") << joined(rows);
  EXPECT_EQ(rows[3], " ?1985 Amstrad Consumer Electronics plc") << joined(rows);
  EXPECT_EQ(rows[4], "           and Locomotive Software Ltd.") << joined(rows);
  EXPECT_EQ(rows[6], " BASIC 1.1") << joined(rows);
  EXPECT_EQ(rows[8], "Ready") << joined(rows);
  // The ROM holds the machine name as printed (a second source for row 1).
  const std::string rom_text(os_image.begin(), os_image.end());
  EXPECT_NE(rom_text.find("128K Microcomputer  (f3)"), std::string::npos);

  // The cursor below the prompt: a solid pen-1 cell in column 0 of row 9.
  for (int y = 100 + 9 * 16; y < 100 + 10 * 16; ++y) {
    for (int x = 80; x < 96; ++x) {
      ASSERT_EQ(frame_pixel(frame, x, y), kFirmwareBrightYellow) << "cursor pixel " << x << "," << y;
    }
  }

  // Blue border round a 640 x 400 area holding only paper and pen 1.
  test::expect_frame(
      frame,
      [&](int x, int y) {
        const bool in_area = x >= 80 && x < 720 && y >= 100 && y < 500;
        if (!in_area) return kFirmwareBlue;
        const Rgb shown = frame_pixel(frame, x, y);
        return shown == kFirmwareBrightYellow ? kFirmwareBrightYellow : kFirmwareBlue;
      },
      "boot");
}

// The automatic typing as the command line starts it (three seconds after
// power-on), read back from the rendered picture.
TEST(BootPicture, TypedTextAndItsResultsShowOnThePicture) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  const std::vector<uint8_t> os_image = test::read_file_bytes(system_rom);
  const auto font = test::find_rom_font(std::span<const uint8_t>(os_image).first(0x4000));
  ASSERT_TRUE(font.has_value());

  take_log_messages();
  Autotype typing = parse_autotype_text("print \"ok\"\n10 print 1.5,-2\nlist\nrun\n");
  EXPECT_TRUE(take_log_messages().empty()) << "every character has a key";
  int frames = 0;
  for (; frames < 1500 && typing.state != AutotypeState::Done; ++frames) run_frame(machine, &typing);
  ASSERT_EQ(typing.state, AutotypeState::Done);
  for (int i = 0; i < 25; ++i) run_frame(machine);

  FrameBuffer frame;
  render_screen(machine, frame);
  const std::vector<std::string> rows =
      test::read_frame_text(frame, *font, kFirmwareBlue, kFirmwareBrightYellow);
  const std::string shown = joined(rows) + "picture: " + test::save_frame_for_inspection(frame, "typed");
  EXPECT_TRUE(has_row(rows, "print \"ok\"")) << shown;
  EXPECT_TRUE(has_row(rows, "ok")) << shown;
  EXPECT_TRUE(has_row(rows, "10 PRINT 1.5,-2")) << shown;
  // PRINT's comma moves to the next 13-column zone; positive numbers get a
  // leading blank.
  EXPECT_TRUE(has_row(rows, " 1.5         -2")) << shown;
}

}  // namespace
}  // namespace corvina
