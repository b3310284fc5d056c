#include <gtest/gtest.h>

#include <array>

#include "core/chips/palette.h"

namespace corvina {
namespace {

struct PaletteRow {
  int hardware;
  const char* name;  // the colour's name in the CPC manuals
  Rgb rgb;
};

// The gate array's hardware colours as the CPC hardware documentation lists
// them (names and 0/50/100% gun levels), with half level as 128.
constexpr std::array<PaletteRow, 32> kHardwareColours = {{
    {0, "white", {128, 128, 128}},          {1, "white", {128, 128, 128}},
    {2, "sea green", {0, 255, 128}},        {3, "pastel yellow", {255, 255, 128}},
    {4, "blue", {0, 0, 128}},               {5, "purple", {255, 0, 128}},
    {6, "cyan", {0, 128, 128}},             {7, "pink", {255, 128, 128}},
    {8, "purple", {255, 0, 128}},           {9, "pastel yellow", {255, 255, 128}},
    {10, "bright yellow", {255, 255, 0}},   {11, "bright white", {255, 255, 255}},
    {12, "bright red", {255, 0, 0}},        {13, "bright magenta", {255, 0, 255}},
    {14, "orange", {255, 128, 0}},          {15, "pastel magenta", {255, 128, 255}},
    {16, "blue", {0, 0, 128}},              {17, "sea green", {0, 255, 128}},
    {18, "bright green", {0, 255, 0}},      {19, "bright cyan", {0, 255, 255}},
    {20, "black", {0, 0, 0}},               {21, "bright blue", {0, 0, 255}},
    {22, "green", {0, 128, 0}},             {23, "sky blue", {0, 128, 255}},
    {24, "magenta", {128, 0, 128}},         {25, "pastel green", {128, 255, 128}},
    {26, "lime", {128, 255, 0}},            {27, "pastel cyan", {128, 255, 255}},
    {28, "red", {128, 0, 0}},               {29, "mauve", {128, 0, 255}},
    {30, "yellow", {128, 128, 0}},          {31, "pastel blue", {128, 128, 255}},
}};

TEST(Palette, EveryHardwareColourHasItsDocumentedLevels) {
  for (const PaletteRow& row : kHardwareColours) {
    SCOPED_TRACE(testing::Message() << "hardware colour " << row.hardware << " (" << row.name << ")");
    const Rgb rgb = hardware_colour_rgb(static_cast<uint8_t>(row.hardware));
    EXPECT_EQ(rgb.r, row.rgb.r);
    EXPECT_EQ(rgb.g, row.rgb.g);
    EXPECT_EQ(rgb.b, row.rgb.b);
  }
}

TEST(Palette, OnlyTheLowFiveBitsSelectTheColour) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(testing::Message() << "value " << value);
    EXPECT_EQ(hardware_colour_rgb(static_cast<uint8_t>(value)), kHardwareColours[value & 0x1F].rgb);
  }
}

// The firmware's 27-colour numbers (INK n,c in BASIC) are 9g + 3r + b; the
// defaults the firmware sets up are 1 (blue) for paper and border and 24
// (bright yellow) for pen 1, which the gate array shows as hardware 4 and 10.
TEST(Palette, FirmwareNumberingMatchesTheGateArrayWiring) {
  EXPECT_EQ(firmware_colour_rgb(1), (Rgb{0, 0, 128}));
  EXPECT_EQ(firmware_colour_rgb(24), (Rgb{255, 255, 0}));
  EXPECT_EQ(firmware_colour_rgb(26), (Rgb{255, 255, 255}));
  EXPECT_EQ(firmware_colour_rgb(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(hardware_colour_rgb(4), firmware_colour_rgb(1));
  EXPECT_EQ(hardware_colour_rgb(10), firmware_colour_rgb(24));
}

}  // namespace
}  // namespace corvina
