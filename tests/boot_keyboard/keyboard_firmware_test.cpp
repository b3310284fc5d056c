// Types into the real French CPC 6128 firmware through the keyboard matrix,
// by host keys, layout keys and automatic typing, and reads the echo and the
// results back from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/applog.h"
#include "core/machine/autotype.h"
#include "core/chips/keyboard.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "support/screen_text.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

constexpr int kReadyFrameBound = 100;
// The firmware scans the keyboard once a frame; three frames down and three
// up are plenty for one keystroke without reaching the auto-repeat delay.
constexpr int kKeyFrames = 3;
constexpr int kSettleFrames = 10;

bool has_row(const std::vector<std::string>& rows, const std::string& wanted) {
  return std::find(rows.begin(), rows.end(), wanted) != rows.end();
}

// The line being edited: its text followed by the cursor, an inverted cell
// that matches no glyph and so reads as '?'.
bool has_input_row(const std::vector<std::string>& rows, const std::string& typed) {
  return has_row(rows, typed + "?");
}

struct BootedCpc {
  Machine machine;
  test::ScreenFont font;

  std::vector<std::string> rows() const { return test::screen_text(machine, font); }
  std::string text() const { return test::screen_text_block(machine, font); }
  void run_frames(int frames) {
    for (int i = 0; i < frames; ++i) run_frame(machine);
  }
};

// The French ROM set, built headless; nothing run yet.
std::optional<BootedCpc> build_french_cpc() {
  const auto system_rom = test::find_testdata("roms/cpc6128fr.rom");
  const auto amsdos_rom = test::find_testdata("roms/amsdos.rom");
  if (!system_rom || !amsdos_rom) return std::nullopt;
  Result<Machine> built = test::build_rom_machine(*system_rom, *amsdos_rom);
  if (!built.ok()) return std::nullopt;
  BootedCpc cpc{std::move(built).value(), {}};
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(*system_rom));
  if (!font) return std::nullopt;
  cpc.font = *font;
  return cpc;
}

// Runs until BASIC's prompt shows, then a few frames more: the firmware
// prints "Ready" before it starts reading the keyboard for the next line.
bool run_to_ready(BootedCpc& cpc) {
  for (int frame = 0; frame < kReadyFrameBound; ++frame) {
    run_frame(cpc.machine);
    if (has_row(cpc.rows(), "Ready")) {
      cpc.run_frames(kSettleFrames);
      return true;
    }
  }
  return false;
}

void tap_host_key(BootedCpc& cpc, HostKey key, bool with_shift = false) {
  if (with_shift) set_host_key(cpc.machine.psg, 47, true);
  set_host_key(cpc.machine.psg, key, true);
  cpc.run_frames(kKeyFrames);
  set_host_key(cpc.machine.psg, key, false);
  if (with_shift) set_host_key(cpc.machine.psg, 47, false);
  cpc.run_frames(kKeyFrames);
}

void tap_layout_key(BootedCpc& cpc, LayoutKey key, bool with_shift) {
  if (with_shift) set_host_key(cpc.machine.psg, 47, true);
  set_layout_key(cpc.machine.psg, key, true, with_shift);
  cpc.run_frames(kKeyFrames + 1);  // the queued key lands 10 ms after the Shift change
  set_layout_key(cpc.machine.psg, key, false, with_shift);
  if (with_shift) set_host_key(cpc.machine.psg, 47, false);
  cpc.run_frames(kKeyFrames);
}

// HostKey of a letter, from its place in the alphabet.
HostKey letter(char c) { return static_cast<HostKey>(c - 'a'); }
// HostKey of a digit; the AZERTY CPC types digits with Shift.
HostKey digit(char c) { return static_cast<HostKey>(26 + (c - '0')); }

TEST(KeyboardFirmware, HostKeysTypeABasicLineThatRuns) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  std::optional<BootedCpc> cpc = build_french_cpc();
  ASSERT_TRUE(cpc.has_value());
  ASSERT_TRUE(run_to_ready(*cpc));

  for (char c : std::string("print")) tap_host_key(*cpc, letter(c));
  tap_host_key(*cpc, 45);            // Space
  tap_host_key(*cpc, digit('6'), true);
  tap_host_key(*cpc, 75);            // keypad *
  tap_host_key(*cpc, digit('7'), true);
  EXPECT_TRUE(has_input_row(cpc->rows(), "print 6*7")) << cpc->text();
  tap_host_key(*cpc, 40);            // Return
  cpc->run_frames(10);
  const std::vector<std::string> rows = cpc->rows();
  const auto echoed = std::find(rows.begin(), rows.end(), "print 6*7");
  ASSERT_NE(echoed, rows.end()) << cpc->text();
  ASSERT_LT(echoed + 2, rows.end()) << cpc->text();
  EXPECT_EQ(*(echoed + 1), " 42") << cpc->text();
  EXPECT_EQ(*(echoed + 2), "Ready") << cpc->text();
}

TEST(KeyboardFirmware, ShiftedCharactersReachTheFirmware) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  std::optional<BootedCpc> cpc = build_french_cpc();
  ASSERT_TRUE(cpc.has_value());
  ASSERT_TRUE(run_to_ready(*cpc));

  tap_host_key(*cpc, 76);                    // keypad /: Shift with ':'
  tap_host_key(*cpc, 78);                    // keypad +: Shift with '='
  tap_layout_key(*cpc, 4, false);            // '<': Shift, then the key 10 ms later
  tap_layout_key(*cpc, 4, true);             // '>'
  tap_layout_key(*cpc, 5, false);            // '_'
  tap_layout_key(*cpc, 5, true);             // '8': the 8 key under the host's Shift
  tap_layout_key(*cpc, 3, false);            // '$'
  tap_layout_key(*cpc, 3, true);             // '*': host Shift lifted for the key
  tap_layout_key(*cpc, 2, false);            // '#'
  tap_layout_key(*cpc, 6, false);            // '-': a French host's 6 key alone
  tap_layout_key(*cpc, 6, true);             // '6'
  tap_host_key(*cpc, letter('a'));
  tap_host_key(*cpc, letter('a'), true);     // Shift held from the host: 'A'
  EXPECT_TRUE(has_input_row(cpc->rows(), "/+<>_8$*#-6aA")) << cpc->text();
  // Nothing stays pressed once every key is up.
  for (uint8_t line : cpc->machine.psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
  EXPECT_TRUE(cpc->machine.psg.key_events.empty());
}

// Runs the machine step by step from power-on with the typing ticked after
// every step, as the main loop does, until the typing is done and `settle`
// more frames have passed.
void type_from_power_on(BootedCpc& cpc, Autotype& autotype, int settle_frames) {
  uint64_t tstates = 0;
  // 3 s wait, 100 ms a character, plus a generous bound against a hang.
  const uint64_t bound = 12'000'000ULL + (autotype.keys.size() + 50) * 400'000ULL;
  while (autotype.state != AutotypeState::Done && tstates < bound) {
    const uint32_t t = step_machine(cpc.machine);
    autotype_tick(autotype, cpc.machine.psg, t);
    tstates += t;
  }
  cpc.run_frames(settle_frames);
}

TEST(KeyboardFirmware, AutotypeTypesIntoTheBootedFirmware) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  std::optional<BootedCpc> cpc = build_french_cpc();
  ASSERT_TRUE(cpc.has_value());
  take_log_messages();
  Autotype autotype = parse_autotype_text("print \"ok\"\n10 print 1.5,-2\nlist\nrun\n");
  EXPECT_TRUE(take_log_messages().empty());

  type_from_power_on(*cpc, autotype, 10);
  ASSERT_EQ(autotype.state, AutotypeState::Done);
  const std::vector<std::string> rows = cpc->rows();
  EXPECT_TRUE(has_row(rows, "print \"ok\"")) << cpc->text();
  EXPECT_TRUE(has_row(rows, "ok")) << cpc->text();
  EXPECT_TRUE(has_row(rows, "10 print 1.5,-2")) << cpc->text();
  EXPECT_TRUE(has_row(rows, "10 PRINT 1.5,-2")) << cpc->text();
  // PRINT's comma moves to the next 13-column zone; positive numbers get a
  // leading space for the sign.
  EXPECT_TRUE(has_row(rows, " 1.5         -2")) << cpc->text();
  for (uint8_t line : cpc->machine.psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
}

TEST(KeyboardFirmware, AutotypeSkipsCharactersWithoutAKey) {
  CORVINA_REQUIRE_TESTDATA(rom, "roms/cpc6128fr.rom");
  std::optional<BootedCpc> cpc = build_french_cpc();
  ASSERT_TRUE(cpc.has_value());
  take_log_messages();
  Autotype autotype = parse_autotype_text("print 1+2;\xC3\xA9\"a\xC3\xB9\"\n");
  EXPECT_EQ(take_log_messages(),
            std::vector<std::string>{"Autocmd: character(s) skipped, no keyboard equivalent: ['+', ';', 'é']"});

  type_from_power_on(*cpc, autotype, 10);
  // ù is the French character set's 0x7C, which the font reader shows as '|'.
  const std::vector<std::string> rows = cpc->rows();
  EXPECT_TRUE(has_row(rows, "print 12\"a|\"")) << cpc->text();
  EXPECT_TRUE(has_row(rows, " 12 a|")) << cpc->text();
}

}  // namespace
}  // namespace corvina
