// The real cpcrogue.sna (a WinAPE version 3 file with 64 KB of plain memory)
// loaded into a machine with the real ROMs: every field lands where the file
// says, and the game runs and draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "core/media/frame_png.h"
#include "core/media/snapshot.h"
#include "snapshot/snapshot_test_support.h"
#include "support/screen_text.h"
#include "support/testdata.h"

namespace corvina {
namespace {

using test::file_word;
using test::log_count;
using test::log_has;

// AY-3-8912 datasheet, register array: the bits each register implements.
constexpr std::array<uint8_t, 16> DATASHEET_AY_MASKS = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                                        0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

class RealSnapshot : public test::RealSnapshotTest {};

TEST_F(RealSnapshot, EveryHeaderFieldLandsWhereTheFileSaysIt) {
  const std::vector<uint8_t>& file = sna_bytes_;
  ASSERT_EQ(file.size(), 65792u);
  Machine machine = rom_machine();
  (void)take_log_messages();

  ASSERT_TRUE(read_snapshot_file(machine, sna_path_).ok());

  const std::vector<std::string> log = take_log_messages();
  const std::vector<std::string> expected_log = {
      "Power off.", "Power on.", "Power cycle complete.",
      "Snapshot loaded: " + sna_path_.string() + " (version 3, 64 KB)"};
  EXPECT_EQ(log, expected_log);  // model byte 2: no model line
  EXPECT_EQ(machine.running, 1);

  // The media README's description of this file, a second reference.
  EXPECT_EQ(machine.cpu.main.pc, 0x4A8C);
  EXPECT_EQ(machine.cpu.main.sp, 0xBFFA);
  EXPECT_EQ(machine.cpu.interrupt_mode, 1);
  EXPECT_EQ(machine.crtc.registers,
            (std::array<uint8_t, 18>{0x3F, 0x28, 0x2E, 0x8E, 0x26, 0x00, 0x19, 0x1E, 0x00, 0x07, 0x00, 0x00,
                                     0x30, 0x00, 0xC0, 0x00, 0x3F, 0x28}));

  const RegisterSet& main = machine.cpu.main;
  EXPECT_EQ(pack_flags(main.flags), file[0x11]);
  EXPECT_EQ(main.a, file[0x12]);
  EXPECT_EQ(main.c, file[0x13]);
  EXPECT_EQ(main.b, file[0x14]);
  EXPECT_EQ(main.e, file[0x15]);
  EXPECT_EQ(main.d, file[0x16]);
  EXPECT_EQ(main.l, file[0x17]);
  EXPECT_EQ(main.h, file[0x18]);
  EXPECT_EQ(main.r, file[0x19]);
  EXPECT_EQ(main.i, file[0x1A]);
  EXPECT_EQ(machine.cpu.iff1, file[0x1B] != 0);
  EXPECT_EQ(machine.cpu.iff2, file[0x1C] != 0);
  EXPECT_EQ(get_ix(main), file_word(file, 0x1D));
  EXPECT_EQ(get_iy(main), file_word(file, 0x1F));
  EXPECT_EQ(main.sp, file_word(file, 0x21));
  EXPECT_EQ(main.pc, file_word(file, 0x23));
  EXPECT_EQ(machine.cpu.interrupt_mode, file[0x25]);
  const RegisterSet& alternate = machine.cpu.alternate;
  EXPECT_EQ(pack_flags(alternate.flags), file[0x26]);
  EXPECT_EQ(alternate.a, file[0x27]);
  EXPECT_EQ(alternate.c, file[0x28]);
  EXPECT_EQ(alternate.b, file[0x29]);
  EXPECT_EQ(alternate.e, file[0x2A]);
  EXPECT_EQ(alternate.d, file[0x2B]);
  EXPECT_EQ(alternate.l, file[0x2C]);
  EXPECT_EQ(alternate.h, file[0x2D]);

  EXPECT_EQ(machine.selected_pen, file[0x2E] & 0x0F);  // 0x0F: pen 15, not the border
  for (size_t pen = 0; pen < 16; ++pen) {
    SCOPED_TRACE(pen);
    EXPECT_EQ(machine.inks[pen], file[0x2F + pen] & 0x1F);
  }
  EXPECT_EQ(machine.border, file[0x3F] & 0x1F);
  EXPECT_EQ(machine.screen_mode, file[0x40] & 3);
  EXPECT_EQ(machine.memory.lower_rom_enabled, (file[0x40] & 0x04) == 0 ? 1 : 0);
  EXPECT_EQ(machine.memory.upper_rom_enabled, (file[0x40] & 0x08) == 0 ? 1 : 0);
  EXPECT_EQ(machine.memory.ram_config, file[0x41] & 7);
  EXPECT_EQ(machine.memory.extra_bank_mapped, 0);
  EXPECT_EQ(machine.crtc.selected_register, file[0x42] & 0x1F);
  for (size_t r = 0; r < 18; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(machine.crtc.registers[r], file[0x43 + r]);
  }
  EXPECT_EQ(machine.memory.upper_rom_select, file[0x55]);
  // Control 0x82 is a mode word; ports A and C are then written after it.
  EXPECT_EQ(machine.ppi.control, file[0x59]);
  EXPECT_EQ(machine.ppi.port_a, file[0x56]);
  EXPECT_EQ(machine.ppi.port_c, file[0x58]);
  EXPECT_EQ(machine.psg.keyboard_line, file[0x58] & 0x0F);
  EXPECT_EQ(machine.psg.selected_register, file[0x5A]);
  for (size_t r = 0; r < 16; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(machine.psg.registers[r], file[0x5B + r] & DATASHEET_AY_MASKS[r]);
  }

  // 64 KB announced: the first bank is the file's, the second keeps its
  // power-on contents (zero).
  ASSERT_EQ(file_word(file, 0x6B), 64);
  ASSERT_GE(machine.memory.ram.size(), 0x20000u);
  EXPECT_TRUE(std::equal(file.begin() + 0x100, file.end(), machine.memory.ram.begin()));
  EXPECT_TRUE(std::all_of(machine.memory.ram.begin() + 0x10000, machine.memory.ram.begin() + 0x20000,
                          [](uint8_t byte) { return byte == 0; }));
  // The CPU sees the RAM too: both ROMs are off in this file.
  EXPECT_EQ(read_byte(machine.memory, 0x4A8C), file[0x100 + 0x4A8C]);
  EXPECT_EQ(read_byte(machine.memory, 0x0038), file[0x100 + 0x0038]);

  // The line records show the loaded palette before anything ran.
  for (const LineAttributes& line : machine.line_attributes) {
    ASSERT_EQ(line, (LineAttributes{machine.screen_mode, machine.inks, machine.border}));
  }
}

TEST_F(RealSnapshot, GameRunsAndDrawsAfterLoading) {
  Machine machine = rom_machine();
  ASSERT_TRUE(read_snapshot_file(machine, sna_path_).ok());
  (void)take_log_messages();

  for (int frame = 0; frame < 100; ++frame) {
    run_frame(machine);
    ASSERT_EQ(machine.running, 1) << "frame " << frame;
  }
  for (const std::string& line : take_log_messages()) {
    EXPECT_EQ(line.find("Unimplemented instruction"), std::string::npos) << line;
  }
  EXPECT_EQ(machine.unimplemented_count, 0u);
  // The raster settled on the file's 50 Hz CRTC set-up.
  EXPECT_EQ(machine.lines_per_frame, 312u);

  FrameBuffer frame;
  render_screen(machine, frame);
  const test::TempDir temp;
  const std::filesystem::path png = temp.path() / "cpcrogue.png";
  EXPECT_TRUE(write_frame_png(frame, png).ok());
  std::set<std::array<uint8_t, 3>> colours;
  size_t not_background = 0;
  const Rgb corner = frame_pixel(frame, 0, 0);
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      const Rgb pixel = frame_pixel(frame, x, y);
      colours.insert({pixel.r, pixel.g, pixel.b});
      if (!(pixel == corner)) ++not_background;
    }
  }
  EXPECT_GE(colours.size(), 2u);
  // More than a stray line: the game's screen has text or graphics on it.
  EXPECT_GT(not_background, 2000u);

  // The title screen's prompt, printed through the firmware in its font.
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(system_rom_));
  ASSERT_TRUE(font.has_value());
  const std::string text = test::screen_text_block(machine, *font);
  EXPECT_NE(text.find("PRESS ENTER TO START"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvina
