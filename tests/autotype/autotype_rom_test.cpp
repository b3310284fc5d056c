// Automatic typing into the real French firmware: 500 shifted characters
// (digits and full stops, all shifted on the AZERTY keyboard) typed in five
// lines on an 80-column screen must all appear, none read without Shift
// (which would show "&", "é" and the like instead of digits).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/autotype.h"
#include "core/machine/step.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/testdata.h"

namespace corvina {
namespace {

TEST(AutotypeRom, FiveHundredShiftedCharactersAllReachTheScreen) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(system_rom));
  ASSERT_TRUE(font.has_value());

  // Each line: a double quote (so BASIC answers "Syntax error" rather than
  // storing a program line) and 100 shifted characters in a fixed scramble.
  const std::string shifted = "0123456789.";
  std::vector<std::string> lines;
  uint32_t seed = 12345;
  for (int line = 0; line < 5; ++line) {
    std::string text = "\"";
    for (int i = 0; i < 100; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += shifted[(seed >> 16) % shifted.size()];
    }
    lines.push_back(text);
  }
  std::string typed = "MODE 2\n";
  for (const std::string& line : lines) typed += line + "\n";
  Autotype typing = parse_autotype_text(typed);
  ASSERT_TRUE(take_log_messages().empty());
  for (int frame = 0; frame < 4000 && typing.state != AutotypeState::Done; ++frame) run_frame(machine, &typing);
  ASSERT_EQ(typing.state, AutotypeState::Done);
  for (int frame = 0; frame < 25; ++frame) run_frame(machine);

  // Each typed line wraps over two full 80-column rows; joined, the rows hold
  // every line exactly as typed.
  std::string screen;
  for (const std::string& row : test::screen_text(machine, *font)) screen += row;
  for (const std::string& line : lines) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << test::screen_text_block(machine, *font);
  }
  (void)take_log_messages();
}

}  // namespace
}  // namespace corvina
