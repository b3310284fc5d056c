#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/chips/ppi.h"
#include "core/chips/psg.h"

namespace corvina {
namespace {

// The addresses the firmware uses: bit 11 clear selects the PPI, bits 9-8
// the port.
constexpr uint16_t kPortA = 0xF400;
constexpr uint16_t kPortB = 0xF500;
constexpr uint16_t kPortC = 0xF600;
constexpr uint16_t kControl = 0xF700;

// Port C bits 7-6: the AY's BDIR/BC1 lines.
constexpr uint8_t kInactive = 0x00;
constexpr uint8_t kRead = 0x40;
constexpr uint8_t kWrite = 0x80;
constexpr uint8_t kLatch = 0xC0;

struct Chips {
  Ppi ppi;
  Psg psg;
};

// The firmware's MC SOUND REGISTER sequence: register number on port A,
// latch, inactive, value on port A, write, inactive.
void write_ay_register(Chips& chips, uint8_t r, uint8_t value) {
  ppi_write(chips.ppi, kPortA, r, chips.psg);
  ppi_write(chips.ppi, kPortC, kLatch, chips.psg);
  ppi_write(chips.ppi, kPortC, kInactive, chips.psg);
  ppi_write(chips.ppi, kPortA, value, chips.psg);
  ppi_write(chips.ppi, kPortC, kWrite, chips.psg);
  ppi_write(chips.ppi, kPortC, kInactive, chips.psg);
}

// The firmware's keyboard scan: select register 14, then for each line put
// the line number in port C with the read function and read port A.
uint8_t read_ay_register(Chips& chips, uint8_t r, uint8_t keyboard_line = 0) {
  ppi_write(chips.ppi, kPortA, r, chips.psg);
  ppi_write(chips.ppi, kPortC, kLatch, chips.psg);
  ppi_write(chips.ppi, kPortC, kInactive, chips.psg);
  ppi_write(chips.ppi, kPortC, static_cast<uint8_t>(kRead | keyboard_line), chips.psg);
  const uint8_t value = ppi_read(chips.ppi, chips.psg, kPortA, false);
  ppi_write(chips.ppi, kPortC, kInactive, chips.psg);
  return value;
}

TEST(PpiAyBus, RegisterWritesKeepOnlyImplementedBits) {
  // AY-3-8912 datasheet, register array: 12-bit tone periods, 5-bit noise
  // period and amplitudes, 4-bit envelope shape.
  struct Case {
    uint8_t r;
    uint8_t stored_from_ff;
  };
  constexpr std::array<Case, 16> kCases = {{
      {0, 0xFF}, {1, 0x0F}, {2, 0xFF}, {3, 0x0F}, {4, 0xFF}, {5, 0x0F}, {6, 0x1F}, {7, 0xFF},
      {8, 0x1F}, {9, 0x1F}, {10, 0x1F}, {11, 0xFF}, {12, 0xFF}, {13, 0x0F}, {14, 0xFF}, {15, 0xFF},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "R" << int(c.r));
    Chips chips;
    write_ay_register(chips, c.r, 0xFF);
    EXPECT_EQ(chips.psg.registers[c.r], c.stored_from_ff);
    for (uint8_t other = 0; other < 16; ++other) {
      if (other != c.r) {
        EXPECT_EQ(chips.psg.registers[other], 0) << "R" << int(other);
      }
    }
    if (c.r != 14) {
      EXPECT_EQ(read_ay_register(chips, c.r), c.stored_from_ff);
    }
  }
}

TEST(PpiAyBus, ReadsFollowTheSelectedRegister) {
  Chips chips;
  write_ay_register(chips, 15, 0xA5);
  write_ay_register(chips, 14, 0x12);  // stored, but never read back
  chips.psg.keyboard_matrix[3] = 0x7E;

  struct Case {
    const char* name;
    uint8_t r;
    uint8_t line;
    uint8_t expected;
  };
  const std::array<Case, 9> kCases = {{
      {"R15 reads back its last write", 15, 0, 0xA5},
      {"R14 reads keyboard line 3", 14, 3, 0x7E},
      {"R14 reads keyboard line 0 (all released)", 14, 0, 0xFF},
      {"R14 with keyboard line 10", 14, 10, 0xFF},
      {"R14 with keyboard line 15", 14, 15, 0xFF},
      {"register 16 selects nothing", 16, 0, 0xFF},
      {"register 0x80 selects nothing", 0x80, 0, 0xFF},
      {"register 0xFF selects nothing", 0xFF, 0, 0xFF},
      {"R0 never written", 0, 0, 0x00},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_ay_register(chips, c.r, c.line), c.expected);
  }
  EXPECT_EQ(chips.psg.registers[14], 0x12);
}

TEST(PpiAyBus, WriteWithNoRegisterSelectedChangesNothing) {
  Chips chips;
  for (uint8_t r = 0; r < 16; ++r) write_ay_register(chips, r, static_cast<uint8_t>(r + 1));
  const std::array<uint8_t, 16> before = chips.psg.registers;
  write_ay_register(chips, 16, 0x00);
  write_ay_register(chips, 0xF0, 0x00);
  EXPECT_EQ(chips.psg.registers, before);
  EXPECT_EQ(chips.psg.selected_register, 0xF0);
}

TEST(PpiAyBus, LatchAndWriteActOnWhicheverPortChangesLast) {
  Chips chips;
  // Port A first, then the latch function on port C: the number already on
  // the bus is taken.
  ppi_write(chips.ppi, kPortA, 7, chips.psg);
  EXPECT_EQ(chips.psg.selected_register, 0) << "port A alone latches nothing while the bus is inactive";
  ppi_write(chips.ppi, kPortC, kLatch, chips.psg);
  EXPECT_EQ(chips.psg.selected_register, 7);

  // With the write function already on port C, every port A write lands at once.
  ppi_write(chips.ppi, kPortC, kWrite, chips.psg);
  EXPECT_EQ(chips.psg.registers[7], 7) << "entering the write function writes the value on the bus";
  ppi_write(chips.ppi, kPortA, 0x38, chips.psg);
  EXPECT_EQ(chips.psg.registers[7], 0x38);
  ppi_write(chips.ppi, kPortA, 0x3F, chips.psg);
  EXPECT_EQ(chips.psg.registers[7], 0x3F);

  // Inactive and read functions leave the registers and the latch alone.
  ppi_write(chips.ppi, kPortC, kInactive, chips.psg);
  ppi_write(chips.ppi, kPortA, 0x01, chips.psg);
  ppi_write(chips.ppi, kPortC, kRead, chips.psg);
  ppi_write(chips.ppi, kPortA, 0x02, chips.psg);
  EXPECT_EQ(chips.psg.registers[7], 0x3F);
  EXPECT_EQ(chips.psg.selected_register, 7);

  // With the latch function held, each port A write latches a new number.
  ppi_write(chips.ppi, kPortC, kLatch, chips.psg);
  ppi_write(chips.ppi, kPortA, 9, chips.psg);
  EXPECT_EQ(chips.psg.selected_register, 9);
}

TEST(PpiAyBus, EnvelopeShapeWriteRestartsTheEnvelope) {
  Chips chips;
  write_ay_register(chips, 11, 1);  // shortest envelope period
  write_ay_register(chips, 13, 0x0C);  // rising sawtooth, repeating
  EXPECT_EQ(chips.psg.sound.envelope_volume, 0);
  clock_psg(chips.psg, 4 * 8 * 2 * 5);  // a few envelope steps
  flush_psg_sound(chips.psg);  // the sound runs in batches
  const uint8_t risen = chips.psg.sound.envelope_volume;
  EXPECT_GT(risen, 0);
  // The same value again still restarts it: programs retrigger this way.
  write_ay_register(chips, 13, 0x0C);
  EXPECT_EQ(chips.psg.sound.envelope_volume, 0);
  // The restart sees the masked value: 0xF4 is shape 4 (attack, then hold at 0).
  write_ay_register(chips, 13, 0xF4);
  EXPECT_EQ(chips.psg.registers[13], 0x04);
  EXPECT_EQ(chips.psg.sound.envelope_attack, 15);
  EXPECT_EQ(chips.psg.sound.envelope_hold, 1);
}

TEST(PpiPorts, ReadsByAddressBits) {
  Chips chips;
  ppi_write(chips.ppi, kPortA, 0x5A, chips.psg);
  ppi_write(chips.ppi, kPortC, 0x13, chips.psg);
  chips.ppi.port_b = 0x1F;  // VSYNC high

  struct Case {
    const char* name;
    uint16_t port;
    bool tape_high;
    uint8_t expected;
  };
  const std::array<Case, 8> kCases = {{
      {"port A outside an AY read: the last value written", kPortA, false, 0x5A},
      {"port B, tape low", kPortB, false, 0x1F},
      {"port B, tape high", kPortB, true, 0x9F},
      {"port C", kPortC, false, 0x13},
      {"control", kControl, false, 0xFF},
      {"control, tape high", kControl, true, 0xFF},
      {"only bits 9-8 decode: port C at 0x0200", 0x0200, false, 0x13},
      {"only bits 9-8 decode: port B at 0xF5FF", 0xF5FF, true, 0x9F},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ppi_read(chips.ppi, chips.psg, c.port, c.tape_high), c.expected);
  }

  // Bit 7 of port B is replaced, not ORed: a stored 1 reads low with the tape low.
  chips.ppi.port_b = 0x9E;
  EXPECT_EQ(ppi_read(chips.ppi, chips.psg, kPortB, false), 0x1E);
}

TEST(PpiPorts, PortBWritesAreIgnored) {
  Chips chips;
  ppi_write(chips.ppi, kPortB, 0x00, chips.psg);
  EXPECT_EQ(chips.ppi.port_b, 0x1E);
  EXPECT_EQ(chips.ppi.port_a, 0x00);
  EXPECT_EQ(chips.ppi.port_c, 0x00);
}

TEST(PpiPorts, PortCSetsTheKeyboardLine) {
  Chips chips;
  ppi_write(chips.ppi, kPortC, 0x5C, chips.psg);
  EXPECT_EQ(chips.ppi.port_c, 0x5C);
  EXPECT_EQ(chips.psg.keyboard_line, 0x0C);
}

TEST(PpiPorts, ModeWordClearsTheOutputs) {
  Chips chips;
  write_ay_register(chips, 7, 0x3F);
  ppi_write(chips.ppi, kPortA, 0x77, chips.psg);
  ppi_write(chips.ppi, kPortC, 0xD9, chips.psg);  // latch, motor on, line 9
  ASSERT_EQ(chips.psg.selected_register, 0x77);
  chips.ppi.port_b = 0x1F;

  ppi_write(chips.ppi, kControl, 0x82, chips.psg);
  EXPECT_EQ(chips.ppi.control, 0x82);
  EXPECT_EQ(chips.ppi.port_a, 0x00);
  EXPECT_EQ(chips.ppi.port_c, 0x00);
  EXPECT_EQ(chips.ppi.port_c & 0x10, 0) << "tape motor stops";
  EXPECT_EQ(chips.psg.keyboard_line, 0);
  EXPECT_EQ(chips.ppi.port_b, 0x1F);
  // No AY bus action: the cleared port A latches and writes nothing.
  EXPECT_EQ(chips.psg.selected_register, 0x77);
  EXPECT_EQ(chips.psg.registers[7], 0x3F);
}

TEST(PpiPorts, BitSetResetChangesOnePortCBit) {
  // Control words with bit 7 clear: bits 3-1 the bit number, bit 0 its value.
  struct PortStep {
    uint8_t control_word;
    uint8_t port_c_after;
  };
  constexpr std::array<PortStep, 8> kSteps = {{
      {0x09, 0x10},  // bit 4 set: tape motor on
      {0x01, 0x11},  // bit 0 set: keyboard line 1
      {0x07, 0x19},  // bit 3 set: keyboard line 9
      {0x08, 0x09},  // bit 4 clear
      {0x0F, 0x89},  // bit 7 set: write function
      {0x0D, 0xC9},  // bit 6 set: latch function
      {0x0E, 0x49},  // bit 7 clear: read function
      {0x0C, 0x09},  // bit 6 clear: inactive
  }};
  Chips chips;
  for (const PortStep& step : kSteps) {
    SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << int(step.control_word));
    ppi_write(chips.ppi, kControl, step.control_word, chips.psg);
    EXPECT_EQ(chips.ppi.port_c, step.port_c_after);
    EXPECT_EQ(chips.psg.keyboard_line, step.port_c_after & 0x0F);
    EXPECT_EQ(chips.ppi.control, 0x92) << "a bit set/reset is not a mode word";
  }
}

TEST(PpiPorts, BitSetResetDrivesTheAyBus) {
  Chips chips;
  ppi_write(chips.ppi, kPortA, 8, chips.psg);
  ppi_write(chips.ppi, kControl, 0x0D, chips.psg);  // bit 6 set: 01, read
  EXPECT_EQ(chips.psg.selected_register, 0);
  ppi_write(chips.ppi, kControl, 0x0F, chips.psg);  // bit 7 set: 11, latch
  EXPECT_EQ(chips.psg.selected_register, 8);
  ppi_write(chips.ppi, kPortA, 0xFF, chips.psg);  // still latching
  ppi_write(chips.ppi, kControl, 0x0C, chips.psg);  // bit 6 clear: 10, write
  EXPECT_EQ(chips.psg.selected_register, 0xFF);
  EXPECT_EQ(chips.psg.registers[8], 0) << "register 0xFF selects nothing";

  ppi_write(chips.ppi, kControl, 0x0E, chips.psg);  // inactive
  ppi_write(chips.ppi, kPortA, 8, chips.psg);
  ppi_write(chips.ppi, kControl, 0x0F, chips.psg);
  ppi_write(chips.ppi, kControl, 0x0D, chips.psg);  // latch
  ppi_write(chips.ppi, kControl, 0x0C, chips.psg);  // write function with 8 on the bus
  EXPECT_EQ(chips.psg.registers[8], 0x08);
  ppi_write(chips.ppi, kPortA, 0xFF, chips.psg);
  EXPECT_EQ(chips.psg.registers[8], 0x1F);
}

}  // namespace
}  // namespace corvina
