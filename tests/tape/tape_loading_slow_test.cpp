// Loads a real game from tape with the real French CPC 6128 firmware:
// "|tape" switches AMSDOS to the cassette, RUN" asks for PLAY, and the
// firmware's loader reads the turbo blocks of the CDT through PPI port B
// bit 7 while it runs the motor through port C bit 4.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/machine/tape.h"
#include "support/key_tables.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/testdata.h"

namespace corvina {
namespace {

constexpr int kKeyFrames = 3;

struct Cpc {
  Machine machine;
  test::ScreenFont font;
  std::string text() const { return test::screen_text_block(machine, font); }
  bool shows(const std::string& wanted) const { return text().find(wanted) != std::string::npos; }
  void run_frames(int frames) {
    for (int i = 0; i < frames; ++i) run_frame(machine);
  }
  // Runs frames until `wanted` shows, at most `bound` frames.
  bool run_until_shown(const std::string& wanted, int bound) {
    for (int frame = 0; frame < bound; ++frame) {
      run_frame(machine);
      if (shows(wanted)) return true;
    }
    return shows(wanted);
  }
  void press(uint8_t line, uint8_t bit, bool down) {
    uint8_t& row = machine.psg.keyboard_matrix[line];
    row = static_cast<uint8_t>(down ? row & ~(1U << bit) : row | (1U << bit));
  }
  // Presses the key at `index` (line x 8 + bit) for a few keyboard scans.
  void tap(size_t index, bool shift) {
    if (shift) press(2, 5, true);
    press(static_cast<uint8_t>(index / 8), static_cast<uint8_t>(index % 8), true);
    run_frames(kKeyFrames);
    press(static_cast<uint8_t>(index / 8), static_cast<uint8_t>(index % 8), false);
    if (shift) press(2, 5, false);
    run_frames(kKeyFrames);
  }
  void type(std::string_view text) {
    Autotype typing = parse_autotype_text(text);
    typing.timer = 1;
    for (int frame = 0; frame < 2000 && typing.state != AutotypeState::Done; ++frame) run_frame(machine, &typing);
  }
};

TEST(TapeLoading, FirmwareLoadsCpcRogueFromTheCdt) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(tape, "media/cpcrogue.cdt");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  const std::vector<uint8_t> os = test::read_file_bytes(system_rom);
  const std::optional<test::ScreenFont> font = test::find_rom_font(os);
  const std::optional<test::KeyTranslationTables> keys = test::find_key_tables(os);
  ASSERT_TRUE(font && keys);
  Cpc cpc{std::move(built).value(), *font};
  ASSERT_TRUE(cpc.run_until_shown("Ready", 200)) << cpc.text();
  cpc.run_frames(10);

  // Automatic typing has no key for '|': find it in the firmware's own tables.
  std::optional<std::pair<size_t, bool>> bar;
  for (size_t i = 0; i < 80 && !bar; ++i) {
    if (keys->normal[i] == '|') bar = {i, false};
    if (keys->shifted[i] == '|') bar = {i, true};
  }
  ASSERT_TRUE(bar.has_value());
  cpc.tap(bar->first, bar->second);
  cpc.type("tape\n");
  cpc.run_frames(20);
  ASSERT_TRUE(cpc.shows("|tape")) << cpc.text();

  ASSERT_TRUE(insert_tape(cpc.machine, tape.string()).ok());
  cpc.type("run\"\n");
  ASSERT_TRUE(cpc.run_until_shown("Press PLAY then any key:", 200)) << cpc.text();
  EXPECT_EQ(cpc.machine.tape.with([](const TapeDeck& deck) { return deck.motor; }), 0);
  cpc.type(" ");

  // The header names the file "Game"; the firmware reports each record in
  // capitals.
  ASSERT_TRUE(cpc.run_until_shown("Loading GAME block 1", 1500)) << cpc.text();
  EXPECT_EQ(cpc.machine.tape.with([](const TapeDeck& deck) { return deck.motor; }), 1);
  ASSERT_TRUE(cpc.run_until_shown("Loading GAME block 2", 3000)) << cpc.text();
  // Once the last block is read the motor stops and the game takes over the
  // screen: the loader's lines are gone.
  bool started = false;
  for (int frame = 0; frame < 4000 && !started; frame += 10) {
    cpc.run_frames(10);
    started = cpc.machine.tape.with([](const TapeDeck& deck) { return deck.blocks.empty() && deck.motor == 0; }) &&
              !cpc.shows("Loading");
  }
  EXPECT_TRUE(started) << cpc.text();
  EXPECT_FALSE(cpc.shows("Read error")) << cpc.text();

  // The header record loads the file at 0x4000 (and runs it at 0x4A8C); the
  // first data record's 256 bytes follow its sync byte on the tape.
  const std::vector<uint8_t> image = test::read_file_bytes(tape);
  const size_t data_record = 295 + 19 + 1;
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(cpc.machine.memory.ram[0x4000 + i], image[data_record + i]) << "byte " << i;
  }
}

}  // namespace
}  // namespace corvina
