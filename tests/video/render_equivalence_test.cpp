// The renderer takes short cuts (colours built only for the bytes a line
// shows, the border drawn only beside the paper); the picture must stay
// exactly the plain reference's, whatever the CRTC geometry, the per-line
// gate-array state and the captured bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "config/config.h"
#include "core/machine/machine.h"
#include "core/machine/video.h"
#include "video/render_reference.h"

namespace corvina {
namespace {

uint8_t random_byte(std::mt19937& random, int low, int high) {
  return static_cast<uint8_t>(std::uniform_int_distribution<int>(low, high)(random));
}

// A machine with random video RAM, per-line attributes that change in runs
// (as raster effects do) and partly captured lines.
Machine random_screen(std::mt19937& random, bool standard_geometry) {
  Machine machine = build_machine_from_config(Config{});
  for (auto& byte : machine.memory.ram) byte = random_byte(random, 0, 255);
  auto& reg = machine.crtc.registers;
  if (!standard_geometry) {
    reg[0] = random_byte(random, 0, 90);
    reg[1] = random_byte(random, 0, 96);
    reg[2] = random_byte(random, 0, 100);
    reg[4] = random_byte(random, 0, 60);
    reg[5] = random_byte(random, 0, 31);
    reg[6] = random_byte(random, 0, 60);
    reg[7] = random_byte(random, 0, 60);
    reg[9] = random_byte(random, 0, 15);
    reg[12] = random_byte(random, 0, 255);
    reg[13] = random_byte(random, 0, 255);
  }
  LineAttributes attributes{random_byte(random, 0, 3), {}, random_byte(random, 0, 31)};
  for (auto& ink : attributes.inks) ink = random_byte(random, 0, 31);
  for (uint32_t line = 0; line < RECORDED_LINES; ++line) {
    // Most lines repeat the previous one's state; some change an ink, the
    // border or the mode.
    switch (random_byte(random, 0, 7)) {
      case 0: attributes.inks[random_byte(random, 0, 15)] = random_byte(random, 0, 31); break;
      case 1: attributes.border = random_byte(random, 0, 31); break;
      case 2: attributes.mode = random_byte(random, 0, 3); break;
      default: break;
    }
    machine.line_attributes[line] = attributes;
    if (random_byte(random, 0, 3) != 0) {
      machine.line_bytes[line].resize(random_byte(random, 0, 200));
      for (auto& byte : machine.line_bytes[line]) byte = random_byte(random, 0, 255);
    }
  }
  machine.screen_mode = random_byte(random, 0, 3);
  machine.border = random_byte(random, 0, 31);
  for (auto& ink : machine.inks) ink = random_byte(random, 0, 31);
  return machine;
}

TEST(RenderEquivalence, PicturesMatchThePlainReference) {
  std::mt19937 random(19);
  FrameBuffer fast;
  FrameBuffer reference;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Machine machine = random_screen(random, round % 4 == 0);
    // Stale pixels from the last round must not survive either renderer.
    render_screen(machine, fast);
    test::reference_render_screen(machine, reference);
    ASSERT_TRUE(fast.pixels == reference.pixels);
  }
}

}  // namespace
}  // namespace corvina
