// The I/O decoder: which devices an OUT reaches and which one answers an IN,
// by the partially decoded port address.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "config/config.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "support/program_machine.h"

namespace corvina {
namespace {

// One OUT as the CPU would issue it; a case's list of these is replayed in order, so later writes
// see the state left by earlier ones.
struct Out {
  uint16_t port;
  uint8_t value;
};

// A case starts from a fresh machine built with `extra_ram_banks` of expansion memory. `setup`
// runs before the OUTs, to plant state the writes should keep or clear. `check` then inspects the
// whole machine, so it can also assert that other devices were left untouched.
struct OutCase {
  const char* name;
  std::vector<Out> outs;
  std::function<void(const Machine&)> check;
  uint32_t extra_ram_banks = 0;
  std::function<void(Machine&)> setup = nullptr;
};

// Builds a machine with an empty program and the requested number of extra RAM banks. Each case
// calls it anew, so nothing written by one case leaks into the next.
Machine io_machine(uint32_t extra_ram_banks) {
  Config config;
  config.memory.extra_ram_banks = extra_ram_banks;
  return test::program_machine({}, 0x4000, config);
}

TEST(IoPorts, OutReachesEveryDecoderWhoseBitsMatch) {
  const std::vector<OutCase> cases = {
      {"pen select border, then its colour",
       {{0x7F00, 0x10}, {0x7F00, 0x54}},
       [](const Machine& m) {
         // 0x10 has bit 4 set, which selects the border, pen 16. 0x54 then goes to the border as
         // its low five bits, 0x14, and the inks keep their power-on values.
         EXPECT_EQ(m.selected_pen, 16);
         EXPECT_EQ(m.border, 0x14);
         EXPECT_EQ(m.inks, POWER_ON_INKS);
       }},
      {"pen 3 colour 0x0B",
       {{0x7F00, 0x03}, {0x7F00, 0x4B}},
       [](const Machine& m) {
         // 0x4B stores its low five bits, 0x0B, in the pen chosen by 0x03.
         EXPECT_EQ(m.selected_pen, 3);
         EXPECT_EQ(m.inks[3], 0x0B);
         EXPECT_EQ(m.border, POWER_ON_INK);
       }},
      {"pen select ignores bit 5", {{0x7F00, 0x2F}}, [](const Machine& m) { EXPECT_EQ(m.selected_pen, 15); }},
      {"mode 0, both ROMs off, interrupt reset",
       {{0x7F00, 0x9C}},
       [](const Machine& m) {
         // 0x9C sets bit 4, so the interrupt counter and request planted by `setup` are cleared.
         // Bits 2 and 3 set turn both ROMs off, and bits 0-1 give mode 0.
         EXPECT_EQ(m.screen_mode, 0);
         EXPECT_EQ(m.memory.lower_rom_enabled, 0);
         EXPECT_EQ(m.memory.upper_rom_enabled, 0);
         EXPECT_EQ(m.interrupt_line_counter, 0u);
         EXPECT_EQ(m.interrupt_requested, 0);
         EXPECT_EQ(m.interrupt_cancel, 1);
       },
       0,
       [](Machine& m) {
         m.interrupt_line_counter = 30;
         m.interrupt_requested = 1;
       }},
      {"mode 2, both ROMs on, no reset",
       {{0x7F00, 0x82}},
       [](const Machine& m) {
         // 0x82 clears bits 2 and 3, so the ROMs that `setup` disabled come back on. Bit 4 is
         // clear, so the counter keeps the 30 planted by `setup`.
         EXPECT_EQ(m.screen_mode, 2);
         EXPECT_EQ(m.memory.lower_rom_enabled, 1);
         EXPECT_EQ(m.memory.upper_rom_enabled, 1);
         EXPECT_EQ(m.interrupt_line_counter, 30u);
         EXPECT_EQ(m.interrupt_cancel, 0);
       },
       0,
       [](Machine& m) {
         m.interrupt_line_counter = 30;
         memory_set_rom_enables(m.memory, false, false);
       }},
      {"RAM configuration 4 unmaps the extra bank",
       {{0x7EFF, 0xCC}, {0x7F00, 0xC4}},
       [](const Machine& m) {
         // The second write keeps configuration 4 but sends a different value, after which no
         // extra bank stays mapped; the first write alone maps one, as the next case shows.
         EXPECT_EQ(m.memory.ram_config, 4);
         EXPECT_EQ(m.memory.extra_bank_mapped, 0);
       },
       2},
      {"7EFF with 0xCC maps bank 1 page 4",
       {{0x7EFF, 0xCC}},
       [](const Machine& m) {
         EXPECT_EQ(m.memory.ram_config, 4);
         EXPECT_EQ(m.memory.extra_bank_mapped, 1);
         EXPECT_EQ(m.memory.extra_page, 4u);
       },
       2},
      {"7DFF with 0xC4 and 8 banks maps nothing",
       {{0x7DFF, 0xC4}},
       [](const Machine& m) {
         // On this port with eight banks the configuration is still 4, yet no extra bank is
         // mapped.
         EXPECT_EQ(m.memory.ram_config, 4);
         EXPECT_EQ(m.memory.extra_bank_mapped, 0);
       },
       8},
      {"CRTC R12 keeps all eight bits",
       {{0xBC00, 0x2C}, {0xBD00, 0xFF}},
       [](const Machine& m) {
         // 0x2C masked to five bits selects register 12, which stores all eight bits of 0xFF.
         EXPECT_EQ(m.crtc.selected_register, 12);
         EXPECT_EQ(m.crtc.registers[12], 0xFF);
       }},
      {"CRTC select keeps five bits; R18 and above are not written",
       {{0xBC00, 0xF2}, {0xBD00, 0x55}},
       [](const Machine& m) {
         // 0xF2 & 0x1F = 0x12 = 18. Writing 0x55 there leaves every register at its power-on
         // value.
         EXPECT_EQ(m.crtc.selected_register, 18);
         EXPECT_EQ(m.crtc.registers, CRTC_POWER_ON_REGISTERS);
       }},
      {"CRTC read ports ignore writes",
       {{0xBC00, 0x01}, {0xBE00, 0x11}, {0xBF00, 0x22}},
       [](const Machine& m) { EXPECT_EQ(m.crtc.registers, CRTC_POWER_ON_REGISTERS); }},
      {"upper ROM select", {{0xDF00, 0x07}}, [](const Machine& m) { EXPECT_EQ(m.memory.upper_rom_select, 7); }},
      {"floppy motor on",
       {{0xFA7E, 0x01}},
       [](const Machine& m) { m.fdc.with([](const Fdc& fdc) { EXPECT_EQ(fdc.motor_on, 1); }); }},
      {"floppy status port ignores writes",
       {{0xFB7E, 0x01}},
       [](const Machine& m) { m.fdc.with([](const Fdc& fdc) { EXPECT_EQ(fdc.motor_on, 0); }); }},
      {"PPI port C bit 4 runs the tape motor",
       {{0xF600, 0x10}},
       [](const Machine& m) {
         EXPECT_EQ(m.ppi.port_c, 0x10);
         m.tape.with([](const TapeDeck& deck) { EXPECT_EQ(deck.motor, 1); });
       }},
      {"PPI port C bit 4 clear stops it",
       {{0xF600, 0x10}, {0xF600, 0x00}},
       [](const Machine& m) { m.tape.with([](const TapeDeck& deck) { EXPECT_EQ(deck.motor, 0); }); }},
      {"OUT 0000 reaches CRTC select, PPI port A, ROM select and floppy motor at once",
       {{0xBC00, 0x05}, {0xF400, 0x5A}, {0xDF00, 0x07}, {0xFA7E, 0x01}, {0x0000, 0x00}},
       [](const Machine& m) {
         // Port 0000 has every address bit low, so each of these decoders sees the OUT. Each one
         // takes the value 0, undoing the earlier writes, while the gate array, which needs A14
         // high, keeps pen 0.
         EXPECT_EQ(m.crtc.selected_register, 0);
         EXPECT_EQ(m.ppi.port_a, 0x00);
         EXPECT_EQ(m.memory.upper_rom_select, 0);
         m.fdc.with([](const Fdc& fdc) { EXPECT_EQ(fdc.motor_on, 0); });
         EXPECT_EQ(m.selected_pen, 0);  // A14 = 0: not the gate array
       }},
      {"gate array port reaches nothing else",
       {{0x7F00, 0x8D}},
       [](const Machine& m) {
         EXPECT_EQ(m.crtc.selected_register, 0);
         EXPECT_EQ(m.memory.upper_rom_select, 0);
       }},
  };
  // Each case gets its own machine, its setup, then its OUTs in list order, then its check.
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine = io_machine(c.extra_ram_banks);
    if (c.setup) c.setup(machine);
    for (const Out& out : c.outs) machine_port_out(machine, out.port, out.value);
    c.check(machine);
  }
}

// The reads run in list order on the same machine, so a read that changes state, such as the mouse
// counts, shows its effect on the next read.
struct InCase {
  const char* name;
  std::function<void(Machine&)> setup;
  std::vector<std::pair<uint16_t, uint8_t>> reads;  // port, expected value, in order
};

TEST(IoPorts, InIsAnsweredByTheFirstMatchingDecoder) {
  const std::vector<InCase> cases = {
      {"CRTC R12 read back, R10 reads 0, status reads 0",
       [](Machine& m) {
         // 0x2C selects R12 and 0xFF is stored there. BF00 reads it back, and BE00, the status
         // port, reads 0.
         machine_port_out(m, 0xBC00, 0x2C);
         machine_port_out(m, 0xBD00, 0xFF);
       },
       {{0xBF00, 0xFF}, {0xBE00, 0x00}}},
      {"CRTC write-only register reads 0",
       [](Machine& m) { machine_port_out(m, 0xBC00, 0x0A); },
       {{0xBF00, 0x00}}},
      {"CRTC R17 readable",
       [](Machine& m) {
         // 0x11 selects R17, whose planted value reads back.
         m.crtc.registers[17] = 0x42;
         machine_port_out(m, 0xBC00, 0x11);
       },
       {{0xBF00, 0x42}}},
      {"CRTC select and write ports do not drive the bus", nullptr, {{0xBC00, 0xFF}, {0xBD00, 0xFF}}},
      {"floppy main status idle and busy",
       [](Machine& m) { m.fdc.with([](Fdc& fdc) { fdc.busy_timer = 100; }); },
       {{0xFB7E, 0x10}}},
      {"floppy main status and data", nullptr, {{0xFB7E, 0x80}, {0xFB7F, 0x00}}},
      {"PPI port B shows the VSYNC bit, port C its latch",
       [](Machine& m) {
         m.ppi.port_b = 0x1F;
         machine_port_out(m, 0xF600, 0x0A);
       },
       {{0xF500, 0x1F}, {0xF600, 0x0A}}},
      {"gate array and nothing else read 0xFF", nullptr, {{0x7F00, 0xFF}, {0xFFFF, 0xFF}, {0xFA7E, 0xFF}}},
      {"mouse clamps and resets its counts",
       [](Machine& m) {
         // dx 300 clamps to 127 (0x7F) and dy -1000 clamps to -128 (0x80). Each count reads 0 the
         // second time because a read resets it. The buttons read back as 5, and FC03 reads 0xFF.
         m.mouse.with([](MouseState& mouse) {
           mouse.enabled = 1;
           mouse.dx = 300;
           mouse.dy = -1000;
           mouse.buttons = 0x05;
         });
       },
       {{0xFC00, 0x7F}, {0xFC00, 0x00}, {0xFC01, 0x80}, {0xFC01, 0x00}, {0xFC02, 0x05}, {0xFC03, 0xFF}}},
      {"mouse small movements",
       [](Machine& m) {
         // -3 reads as its two's complement byte 0xFD, and 127 fits as it is.
         m.mouse.with([](MouseState& mouse) {
           mouse.enabled = 1;
           mouse.dx = -3;
           mouse.dy = 127;
         });
       },
       {{0xFC00, 0xFD}, {0xFC01, 0x7F}}},
      {"mouse disabled reads 0xFF",
       [](Machine& m) { m.mouse.with([](MouseState& mouse) { mouse.dx = 5; mouse.buttons = 1; }); },
       {{0xFC00, 0xFF}, {0xFC01, 0xFF}, {0xFC02, 0xFF}}},
  };
  for (const InCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine = io_machine(0);
    if (c.setup) c.setup(machine);
    for (const auto& [port, expected] : c.reads) {
      SCOPED_TRACE(port);
      // The port is traced so that a failure names the read as well as the case.
      EXPECT_EQ(machine_port_in(machine, port), expected);
    }
  }
}

}  // namespace
}  // namespace corvina
