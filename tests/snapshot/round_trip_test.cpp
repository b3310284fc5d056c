// Saving a running BASIC session and loading it into a fresh machine brings
// back everything the file format holds; the file written follows the
// documented version 1 layout byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/memory.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "core/media/snapshot.h"
#include "snapshot/snapshot_test_support.h"
#include "support/screen_text.h"
#include "support/testdata.h"

namespace corvina {
namespace {

using test::file_word;
using test::log_has;

class SnapshotRoundTrip : public test::RealSnapshotTest {};

// Both ROMs show "Ready" well before this (boot tests: frame 44).
constexpr int BOOT_FRAMES = 60;

// Boots BASIC and types a program that changes the palette and prints.
void boot_and_type(Machine& machine, const char* text) {
  for (int frame = 0; frame < BOOT_FRAMES; ++frame) run_frame(machine);
  Autotype typing = parse_autotype_text(text);
  typing.timer = 1;
  for (int frame = 0; frame < 1500 && typing.state != AutotypeState::Done; ++frame) run_frame(machine, &typing);
  ASSERT_EQ(typing.state, AutotypeState::Done);
  // Let the last line's output appear.
  for (int frame = 0; frame < 25; ++frame) run_frame(machine);
}

void expect_same_registers(const RegisterSet& loaded, const RegisterSet& saved, bool whole_set) {
  EXPECT_EQ(loaded.flags, saved.flags);
  EXPECT_EQ(loaded.a, saved.a);
  EXPECT_EQ(loaded.b, saved.b);
  EXPECT_EQ(loaded.c, saved.c);
  EXPECT_EQ(loaded.d, saved.d);
  EXPECT_EQ(loaded.e, saved.e);
  EXPECT_EQ(loaded.h, saved.h);
  EXPECT_EQ(loaded.l, saved.l);
  if (!whole_set) return;
  EXPECT_EQ(loaded.ixh, saved.ixh);
  EXPECT_EQ(loaded.ixl, saved.ixl);
  EXPECT_EQ(loaded.iyh, saved.iyh);
  EXPECT_EQ(loaded.iyl, saved.iyl);
  EXPECT_EQ(loaded.sp, saved.sp);
  EXPECT_EQ(loaded.pc, saved.pc);
  EXPECT_EQ(loaded.i, saved.i);
  EXPECT_EQ(loaded.r, saved.r);
}

TEST_F(SnapshotRoundTrip, BasicSessionComesBackInAFreshMachine) {
  Machine saved = rom_machine();
  boot_and_type(saved, "10 PRINT 4242\rBORDER 6\rINK 1,18\rRUN\r");
  const std::optional<test::ScreenFont> font = test::find_rom_font(test::read_file_bytes(system_rom_));
  ASSERT_TRUE(font.has_value());
  const std::string saved_text = test::screen_text_block(saved, *font);
  ASSERT_NE(saved_text.find("4242"), std::string::npos) << saved_text;
  // Firmware colour 6 (bright red) is hardware colour 12 (0x4C on the port).
  ASSERT_EQ(saved.border, 12);

  const test::TempDir temp;
  const std::filesystem::path path = temp.path() / "session.sna";
  (void)take_log_messages();
  ASSERT_TRUE(save_snapshot(saved, path).ok());
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Snapshot saved: " + path.string()});

  // The file, read as the format describes it.
  const std::vector<uint8_t> file = test::read_file_bytes(path);
  ASSERT_EQ(file.size(), 131'328u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "MV - SNA");
  EXPECT_TRUE(std::all_of(file.begin() + 8, file.begin() + 16, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(file[0x10], 1);
  EXPECT_EQ(file[0x6B], 0x80);
  EXPECT_EQ(file[0x6C], 0x00);
  EXPECT_TRUE(std::all_of(file.begin() + 0x6D, file.begin() + 0x100, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(file[0x11], pack_flags(saved.cpu.main.flags));
  EXPECT_EQ(file[0x12], saved.cpu.main.a);
  EXPECT_EQ(file_word(file, 0x21), saved.cpu.main.sp);
  EXPECT_EQ(file_word(file, 0x23), saved.cpu.main.pc);
  EXPECT_EQ(file[0x1B], saved.cpu.iff1 ? 1 : 0);
  EXPECT_EQ(file[0x1C], saved.cpu.iff2 ? 1 : 0);
  EXPECT_EQ(file[0x25], saved.cpu.interrupt_mode);
  EXPECT_EQ(file[0x3F], 12);
  EXPECT_EQ(file[0x2F + 1], saved.inks[1]);
  // Mode 1, BASIC's ROM state; no bit beyond mode and ROM disables.
  EXPECT_EQ(file[0x40] & 0xF0, 0);
  EXPECT_EQ(file[0x40] & 3, 1);
  EXPECT_EQ(file[0x41], saved.memory.ram_config);
  EXPECT_TRUE(std::equal(saved.crtc.registers.begin(), saved.crtc.registers.end(), file.begin() + 0x43));
  EXPECT_EQ(file[0x59], saved.ppi.control);
  EXPECT_TRUE(std::equal(saved.psg.registers.begin(), saved.psg.registers.end(), file.begin() + 0x5B));
  EXPECT_TRUE(std::equal(file.begin() + 0x100, file.end(), saved.memory.ram.begin()));

  Machine loaded = rom_machine();
  (void)take_log_messages();
  ASSERT_TRUE(load_snapshot_file(loaded, path.string()).ok());
  EXPECT_TRUE(log_has(take_log_messages(), "Snapshot loaded: " + path.string() + " (version 1, 128 KB)"));

  expect_same_registers(loaded.cpu.main, saved.cpu.main, true);
  expect_same_registers(loaded.cpu.alternate, saved.cpu.alternate, false);
  EXPECT_EQ(loaded.cpu.iff1, saved.cpu.iff1);
  EXPECT_EQ(loaded.cpu.iff2, saved.cpu.iff2);
  EXPECT_EQ(loaded.cpu.interrupt_mode, saved.cpu.interrupt_mode);
  EXPECT_EQ(loaded.inks, saved.inks);
  EXPECT_EQ(loaded.border, saved.border);
  EXPECT_EQ(loaded.selected_pen, saved.selected_pen);
  EXPECT_EQ(loaded.screen_mode, saved.screen_mode);
  EXPECT_EQ(loaded.memory.lower_rom_enabled, saved.memory.lower_rom_enabled);
  EXPECT_EQ(loaded.memory.upper_rom_enabled, saved.memory.upper_rom_enabled);
  EXPECT_EQ(loaded.memory.upper_rom_select, saved.memory.upper_rom_select);
  EXPECT_EQ(loaded.memory.ram_config, saved.memory.ram_config);
  // The CPU sees the same bytes in every block, ROMs and RAM alike.
  for (uint32_t address = 0; address < 0x10000; address += 0x1FFF) {
    SCOPED_TRACE(address);
    EXPECT_EQ(read_byte(loaded.memory, static_cast<uint16_t>(address)),
              read_byte(saved.memory, static_cast<uint16_t>(address)));
  }
  EXPECT_EQ(loaded.crtc.registers, saved.crtc.registers);
  EXPECT_EQ(loaded.crtc.selected_register, saved.crtc.selected_register);
  EXPECT_EQ(loaded.ppi.port_a, saved.ppi.port_a);
  EXPECT_EQ(loaded.ppi.port_c, saved.ppi.port_c);
  EXPECT_EQ(loaded.ppi.control, saved.ppi.control);
  EXPECT_EQ(loaded.psg.registers, saved.psg.registers);
  EXPECT_EQ(loaded.psg.selected_register, saved.psg.selected_register);
  EXPECT_TRUE(std::equal(saved.memory.ram.begin(), saved.memory.ram.begin() + BASE_RAM_BYTES,
                         loaded.memory.ram.begin()));

  EXPECT_EQ(test::screen_text_block(loaded, *font), saved_text);
  // The loaded picture is the saved one: same border, same palette, same
  // text, drawn from video RAM.
  FrameBuffer saved_frame;
  FrameBuffer loaded_frame;
  render_screen(loaded, loaded_frame);
  for (std::vector<uint8_t>& bytes : saved.line_bytes) bytes.clear();  // draw from video RAM too
  render_screen(saved, saved_frame);
  EXPECT_EQ(loaded_frame.pixels, saved_frame.pixels);

  // And BASIC goes on from where it was.
  for (int frame = 0; frame < 20; ++frame) run_frame(loaded);
  EXPECT_EQ(loaded.running, 1);
  EXPECT_EQ(loaded.unimplemented_count, 0u);
  EXPECT_NE(test::screen_text_block(loaded, *font).find("4242"), std::string::npos);
}

// Byte 0x40 holds the screen mode and the two ROM disables and nothing else,
// and a load sets exactly that state again.
TEST_F(SnapshotRoundTrip, GateArrayConfigurationByte) {
  struct Case {
    uint8_t mode;
    bool lower_enabled;
    bool upper_enabled;
    uint8_t ram_config;
    uint8_t expected_byte;
  };
  const std::vector<Case> cases = {
      {1, false, false, 0, 0x0D}, {1, true, true, 0, 0x01}, {2, false, true, 4, 0x06},
      {0, true, false, 7, 0x08},  {3, true, true, 2, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " byte " << int{c.expected_byte});
    Machine saved = rom_machine();
    saved.screen_mode = c.mode;
    memory_set_rom_enables(saved.memory, c.lower_enabled, c.upper_enabled);
    memory_select_ram(saved.memory, 0x7F00, static_cast<uint8_t>(0xC0 | c.ram_config));
    const std::vector<uint8_t> file = serialize_sna(saved);
    ASSERT_EQ(file.size(), 131'328u);
    EXPECT_EQ(file[0x40], c.expected_byte);
    EXPECT_EQ(file[0x41], c.ram_config);

    Machine loaded = rom_machine();
    ASSERT_TRUE(apply_sna(loaded, "case.sna", file).ok());
    EXPECT_EQ(loaded.screen_mode, c.mode);
    EXPECT_EQ(loaded.memory.lower_rom_enabled, c.lower_enabled ? 1 : 0);
    EXPECT_EQ(loaded.memory.upper_rom_enabled, c.upper_enabled ? 1 : 0);
    EXPECT_EQ(loaded.memory.ram_config, c.ram_config);
    // The CPU's view follows: the lower ROM's first byte or the RAM's.
    EXPECT_EQ(read_byte(loaded.memory, 0x0000),
              c.lower_enabled ? loaded.memory.lower_rom[0] : loaded.memory.ram[0]);
  }
  (void)take_log_messages();
}

}  // namespace
}  // namespace corvina
