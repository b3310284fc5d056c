// The real firmware and AMSDOS reading a real disk: the directory listing
// and a BASIC program loaded from it, read back from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/media/disk_media.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/testdata.h"

namespace corvina {
namespace {

constexpr int BOOT_FRAMES = 60;           // "Ready" shows in about the 44th
constexpr int COMMAND_FRAME_BOUND = 400;  // typing plus the disk access

bool screen_has(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

// Types `text` and runs until `expected` shows on the screen.
std::vector<std::string> type_and_wait(Machine& machine, const test::ScreenFont& font, const std::string& text,
                                       const std::string& expected) {
  Autotype typing = parse_autotype_text(text);
  typing.timer = 1;
  std::vector<std::string> rows;
  for (int frame = 0; frame < COMMAND_FRAME_BOUND; ++frame) {
    run_frame(machine, &typing);
    if (typing.state != AutotypeState::Done) continue;
    rows = test::screen_text(machine, font);
    if (screen_has(rows, expected)) break;
  }
  return rows;
}

TEST(AmsdosDisk, CatListsHelloAndTheProgramLoads) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(disk, "media/hello.dsk");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(system_rom));
  ASSERT_TRUE(font.has_value());
  for (int frame = 0; frame < BOOT_FRAMES; ++frame) run_frame(machine);
  ASSERT_TRUE(insert_disk_a(machine, disk.string()).ok());

  std::vector<std::string> rows = type_and_wait(machine, *font, "cat\r", "K free");
  // The README: one file, HELLO.BAS, on a data-format disk (178K).
  EXPECT_TRUE(screen_has(rows, "Drive A: user  0")) << test::screen_text_block(machine, *font);
  EXPECT_TRUE(screen_has(rows, "HELLO   .BAS   1K")) << test::screen_text_block(machine, *font);
  EXPECT_TRUE(screen_has(rows, "177K free")) << test::screen_text_block(machine, *font);

  // Loading the program reads its sectors; its listing holds the text it prints.
  rows = type_and_wait(machine, *font, "load\"hello\"\rlist\r", "Hello, World !");
  EXPECT_TRUE(screen_has(rows, "10 PRINT #8,\"Hello, World !\"")) << test::screen_text_block(machine, *font);
  EXPECT_FALSE(screen_has(rows, "not found")) << test::screen_text_block(machine, *font);
  EXPECT_EQ(machine.unimplemented_count, 0u);
  // Reading never writes the file back.
  EXPECT_EQ(test::read_file_bytes(disk).size(), 204'544u);
  (void)take_log_messages();
}

}  // namespace
}  // namespace corvina
