// Boots the real CPC 6128 firmware headless, frame by frame, and reads the
// sign-on back from video RAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/applog.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "support/screen_text.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// Both ROMs show "Ready" in the 44th frame (43 VSYNCs after power-on); the bound leaves room for changes
// in timing detail without letting a hang pass.
constexpr int READY_FRAME_BOUND = 100;

struct BootCase {
  const char* system_rom;
  const char* version_line;  // the sign-on's first line: "(v3)" English, "(f3)" French
};

bool has_row(const std::vector<std::string>& rows, const std::string& wanted) {
  return std::find(rows.begin(), rows.end(), wanted) != rows.end();
}

TEST(Boot, BasicSignsOnAndIsReady) {
  const std::vector<BootCase> cases = {
      {"roms/cpc6128fr.rom", " Amstrad 128K Microcomputer  (f3)"},
      {"roms/cpc6128.rom", " Amstrad 128K Microcomputer  (v3)"},
  };
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  for (const BootCase& c : cases) {
    SCOPED_TRACE(c.system_rom);
    CORVINA_REQUIRE_TESTDATA(system_rom, c.system_rom);
    Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
    ASSERT_TRUE(built.ok()) << built.error().message;
    Machine machine = std::move(built).value();
    const std::vector<uint8_t> os = test::read_file_bytes(system_rom);
    const std::optional<test::ScreenFont> font = test::find_rom_font(os);
    ASSERT_TRUE(font.has_value());
    (void)take_log_messages();

    int ready_frame = -1;
    std::vector<std::string> rows;
    for (int frame = 0; frame < READY_FRAME_BOUND && ready_frame < 0; ++frame) {
      run_frame(machine);
      ASSERT_EQ(machine.running, 1);
      rows = test::screen_text(machine, *font);
      if (has_row(rows, "Ready")) ready_frame = frame;
    }
    ASSERT_GE(ready_frame, 0) << test::screen_text_block(machine, *font);
    EXPECT_TRUE(has_row(rows, c.version_line)) << test::screen_text_block(machine, *font);
    EXPECT_TRUE(has_row(rows, " BASIC 1.1")) << test::screen_text_block(machine, *font);
    EXPECT_TRUE(has_row(rows, "           and Locomotive Software Ltd."));

    // A few more frames at the prompt: the raster settles at the standard
    // 50 Hz picture with six interrupts a frame.
    for (int frame = 0; frame < 10; ++frame) run_frame(machine);
    EXPECT_EQ(machine.lines_per_frame, 312u);
    EXPECT_EQ(machine.interrupts_per_frame, 6u);
    for (const std::string& line : take_log_messages()) {
      EXPECT_EQ(line.find("Unimplemented instruction"), std::string::npos) << line;
    }
    EXPECT_EQ(machine.unimplemented_count, 0u);
  }
}

// A program typed through the keyboard matrix runs: the PPI, the keyboard
// scan on the frame interrupt and BASIC's screen output all work together.
TEST(Boot, TypedProgramRuns) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(system_rom));
  ASSERT_TRUE(font.has_value());
  Autotype typing = parse_autotype_text("10 PRINT 12345:GOTO 10\rRUN\r");
  // Three seconds of boot, then a tenth of a second per key (a shifted one
  // takes half as long again), then time for the program to print.
  for (int frame = 0; frame < 1000 && typing.state != AutotypeState::Done; ++frame) {
    autotype_tick(typing, machine.psg, run_frame(machine));
  }
  EXPECT_EQ(typing.state, AutotypeState::Done);
  for (int frame = 0; frame < 50; ++frame) run_frame(machine);
  const std::vector<std::string> rows = test::screen_text(machine, *font);
  const auto printed = std::count(rows.begin(), rows.end(), " 12345");
  EXPECT_GE(printed, 20) << test::screen_text_block(machine, *font);
  (void)take_log_messages();
}

TEST(Boot, RomFontIsFoundInBothSystemRoms) {
  for (const char* name : {"roms/cpc6128fr.rom", "roms/cpc6128.rom"}) {
    SCOPED_TRACE(name);
    CORVINA_REQUIRE_TESTDATA(rom, name);
    const std::vector<uint8_t> bytes = test::read_file_bytes(rom);
    const std::optional<test::ScreenFont> font = test::find_rom_font(bytes);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->glyphs[' '], (std::array<uint8_t, 8>{}));
    EXPECT_NE(font->glyphs['0'], font->glyphs['O']);
  }
  EXPECT_FALSE(test::find_rom_font(std::vector<uint8_t>(0x4000, 0x00)).has_value());
}

}  // namespace
}  // namespace corvina
