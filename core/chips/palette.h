// The gate array's 32 hardware colour numbers and the RGB each one shows.
//
// The CPC has 27 colours: every red, green and blue gun is off, half or full
// (0, 128, 255). The firmware numbers them 9 x g + 3 x r + b with g, r, b the
// level indexes 0-2, so firmware colour 1 is dark blue and 26 bright white.
// The gate array's 5-bit hardware numbers map onto those 27 colours in its own
// order, with five duplicates (0/1, 2/17, 3/9, 4/16, 5/8); the table below is
// the gate array's wiring as published in the CPC hardware documentation.
//
// Not modelled: the analogue differences between real monitors (the CTM644's
// "half" level is not exactly half); the levels are the nominal ones.
#pragma once

#include <array>
#include <cstdint>

namespace corvina {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr std::array<uint8_t, 3> CPC_COLOUR_LEVELS = {0, 128, 255};

// Firmware colour number (9g + 3r + b) of each hardware colour number.
inline constexpr std::array<uint8_t, 32> HARDWARE_TO_FIRMWARE_COLOUR = {
    13, 13, 19, 25, 1,  7,  10, 16, 7, 25, 24, 26, 6,  8,  15, 17,
    1,  19, 18, 20, 0,  2,  9,  11, 4, 22, 21, 23, 3,  5,  12, 14};

constexpr Rgb firmware_colour_rgb(uint8_t number) {
  return Rgb{CPC_COLOUR_LEVELS[(number / 3) % 3], CPC_COLOUR_LEVELS[number / 9],
             CPC_COLOUR_LEVELS[number % 3]};
}

constexpr std::array<Rgb, 32> build_hardware_palette() {
  std::array<Rgb, 32> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = firmware_colour_rgb(HARDWARE_TO_FIRMWARE_COLOUR[i]);
  }
  return palette;
}

inline constexpr std::array<Rgb, 32> HARDWARE_PALETTE = build_hardware_palette();

// Only five bits reach the colour lookup: the gate array ignores the rest.
constexpr Rgb hardware_colour_rgb(uint8_t hardware_colour) {
  return HARDWARE_PALETTE[hardware_colour & 0x1F];
}

}  // namespace corvina
