// The sound generator heard the way a CPC program drives it: AY registers
// written through the PPI (register number on port A, latch, value on port A,
// write), the machine stepping real instructions, samples taken once a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "core/machine/autotype.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "core/chips/psg.h"
#include "core/chips/sound.h"
#include "core/machine/step.h"
#include "support/signal.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

constexpr uint16_t kPpiPortA = 0xF400;
constexpr uint16_t kPpiPortC = 0xF600;
constexpr uint8_t kAyLatch = 0xC0;
constexpr uint8_t kAyWrite = 0x80;
constexpr uint8_t kAyInactive = 0x00;

// The firmware's own sequence (MC SOUND REGISTER).
void write_ay_register(Machine& machine, uint8_t reg, uint8_t value) {
  machine_port_out(machine, kPpiPortA, reg);
  machine_port_out(machine, kPpiPortC, kAyLatch);
  machine_port_out(machine, kPpiPortC, kAyInactive);
  machine_port_out(machine, kPpiPortA, value);
  machine_port_out(machine, kPpiPortC, kAyWrite);
  machine_port_out(machine, kPpiPortC, kAyInactive);
}

// Without ROM images the CPU runs NOPs with interrupts off: a program that
// does nothing but keep the machine stepping.
Machine silent_machine() { return build_machine_from_config(Config{}); }

std::vector<float> run_for_samples(Machine& machine, size_t wanted) {
  std::vector<float> samples;
  while (samples.size() < wanted) {
    run_frame(machine);
    const std::vector<float> frame = take_psg_samples(machine.psg);
    samples.insert(samples.end(), frame.begin(), frame.end());
  }
  return samples;
}

constexpr size_t kTwoSeconds = 2 * SOUND_SAMPLE_RATE;

TEST(CpcSound, ToneIsClockOver16TimesPeriod) {
  for (uint32_t period : {71u, 142u, 284u, 1000u, 4095u}) {
    SCOPED_TRACE(testing::Message() << "period " << period);
    Machine machine = silent_machine();
    write_ay_register(machine, 0, static_cast<uint8_t>(period & 0xFF));
    write_ay_register(machine, 1, static_cast<uint8_t>(period >> 8));
    write_ay_register(machine, 7, 0x3E);  // tone A only
    write_ay_register(machine, 8, 15);
    const double expected = 62'500.0 / period;
    EXPECT_NEAR(test::measured_frequency(run_for_samples(machine, kTwoSeconds)), expected, 1.0);
  }
}

TEST(CpcSound, RepeatingEnvelopesRunAtClockOver256TimesPeriod) {
  struct Case {
    uint8_t shape;
    uint16_t period;
    double hertz;
  };
  const Case cases[] = {
      {8, 10, 1e6 / (256.0 * 10)},   // falling sawtooth
      {10, 10, 1e6 / (512.0 * 10)},  // triangle starting down
      {14, 25, 1e6 / (512.0 * 25)},  // triangle starting up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << int{c.shape});
    Machine machine = silent_machine();
    write_ay_register(machine, 7, 0x3F);  // tone and noise off: the channel is the envelope
    write_ay_register(machine, 8, 0x10);
    write_ay_register(machine, 11, static_cast<uint8_t>(c.period & 0xFF));
    write_ay_register(machine, 12, static_cast<uint8_t>(c.period >> 8));
    write_ay_register(machine, 13, c.shape);
    EXPECT_NEAR(test::measured_frequency(run_for_samples(machine, kTwoSeconds)), c.hertz, 1.0);
  }
}

TEST(CpcSound, ToneAndNoiseOffGiveAConstantLevel) {
  // Sample playback writes volumes into a channel whose sources are off.
  Machine machine = silent_machine();
  write_ay_register(machine, 0, 1);  // a busy tone counter underneath
  write_ay_register(machine, 6, 1);  // and a busy noise counter
  write_ay_register(machine, 7, 0x3F);
  write_ay_register(machine, 8, 15);
  run_for_samples(machine, 100);  // let the level settle into whole samples
  for (float sample : run_for_samples(machine, SOUND_SAMPLE_RATE / 10)) {
    ASSERT_FLOAT_EQ(sample, VOLUME_TABLE[15] / 3.0F);
  }
}

TEST(CpcSound, EmulatedTimeGivesExactly44100SamplesASecond) {
  Machine machine = silent_machine();
  write_ay_register(machine, 7, 0x3E);
  write_ay_register(machine, 8, 15);
  size_t samples = 0;
  for (int frame = 0; frame < 150; ++frame) {
    run_frame(machine);
    samples += take_psg_samples(machine.psg).size();
  }
  const uint64_t ticks = machine.total_tstates / 4;  // 1 MHz
  EXPECT_EQ(samples, ticks * SOUND_SAMPLE_RATE / AY_CLOCK_HZ);
}

TEST(CpcSound, BasicSoundCommandPlaysItsPitch) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  // Booted to BASIC's prompt, with the keyboard being read.
  for (int frame = 0; frame < 80; ++frame) run_frame(machine);
  take_psg_samples(machine.psg);

  // Tone period 284 on channel A: 62,500 / 284 = 220.07 Hz, for 0.2 s.
  Autotype typing = parse_autotype_text("SOUND 1,284\r");
  typing.timer = 1;
  std::vector<float> samples;
  for (int frame = 0; frame < 150; ++frame) {
    const uint32_t tstates = run_frame(machine);
    autotype_tick(typing, machine.psg, tstates);
    const std::vector<float> part = take_psg_samples(machine.psg);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  ASSERT_EQ(typing.state, AutotypeState::Done);
  EXPECT_NEAR(test::measured_frequency(samples), 62'500.0 / 284, 1.0);
}

}  // namespace
}  // namespace corvina
