// The machine hands the sound generator its T-states in batches; the samples
// must be exactly those of clocking it after every instruction, whatever the
// register writes and tape level changes in between.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/chips/ppi.h"
#include "core/chips/psg.h"
#include "core/chips/sound.h"

namespace corvina {
namespace {

constexpr uint16_t kPortA = 0xF400;
constexpr uint16_t kPortC = 0xF600;

// The firmware's sequence: value on port A, latch the register number, then
// put the data on port A and pulse a write.
void write_ay_register(Ppi& ppi, Psg& psg, uint8_t reg, uint8_t value) {
  ppi_write(ppi, kPortA, reg, psg);
  ppi_write(ppi, kPortC, 0xC0, psg);
  ppi_write(ppi, kPortC, 0x00, psg);
  ppi_write(ppi, kPortA, value, psg);
  ppi_write(ppi, kPortC, 0x80, psg);
  ppi_write(ppi, kPortC, 0x00, psg);
}

TEST(PsgSoundBatching, SamplesMatchClockingEveryStep) {
  std::mt19937 random(1234);
  Ppi ppi;
  Psg psg;
  SoundGenerator reference;
  std::array<uint8_t, 16> reference_registers{};

  std::vector<float> batched;
  std::vector<float> stepped;
  for (int step = 0; step < 400'000; ++step) {
    const uint32_t tstates = 4 * (1 + random() % 6);
    clock_psg(psg, tstates);
    clock_sound(reference, reference_registers, tstates);

    const uint32_t event = random() % 2000;
    if (event < 3) {
      const auto reg = static_cast<uint8_t>(random() % 14);
      const auto value = static_cast<uint8_t>(reg == 7 ? random() % 64 : random() % 256);
      write_ay_register(ppi, psg, reg, value);
      reference_registers[reg] = psg.registers[reg];
      if (reg == 13) restart_envelope(reference, reference_registers[13]);
    } else if (event == 3) {
      const float level = (random() % 2) != 0 ? 0.1F : 0.0F;
      set_tape_level(psg, level);
      reference.tape_level = level;
    } else if (event == 4) {
      // The front end takes the queue once per frame.
      for (float sample : take_psg_samples(psg)) batched.push_back(sample);
      for (float sample : take_audio_samples(reference)) stepped.push_back(sample);
    }
  }
  for (float sample : take_psg_samples(psg)) batched.push_back(sample);
  for (float sample : take_audio_samples(reference)) stepped.push_back(sample);

  ASSERT_GT(stepped.size(), 40'000u);
  ASSERT_EQ(batched.size(), stepped.size());
  for (size_t i = 0; i < stepped.size(); ++i) {
    ASSERT_EQ(batched[i], stepped[i]) << "sample " << i;
  }
}

}  // namespace
}  // namespace corvina
