// The ROMs tab of a program started without ROMs, as the window tests drive
// it: where its controls are in the 800 x 600 main window, and the consent
// and "Install ROMs" clicks, each waited for on what the window shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "program_harness.h"

namespace corvina::test {

// The configuration window at its default place and width.
constexpr int CONSENT_BOX_X = 25;
constexpr int CONSENT_BOX_Y = 131;
constexpr int INSTALL_BUTTON_X = 54;
constexpr int INSTALL_BUTTON_Y = 164;

using PictureRgb = std::array<uint8_t, 3>;

// A pixel of the picture; black outside it.
inline PictureRgb pixel(const WindowPicture& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {0, 0, 0};
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
  if (picture.rgb.size() < at + 3) return {0, 0, 0};
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Waits for the ROMs tab's installer view, ticks the consent box, waits for
// "Install ROMs" to turn enabled, and presses it. `drawn`, when given,
// receives the picture in which the two controls first showed.
inline void consent_and_install(XSession& x, unsigned long window, ProgramProcess& program,
                                WindowPicture* drawn = nullptr) {
  using namespace std::chrono_literals;
  WindowPicture picture;
  // The picture of a machine without ROMs is one colour, not black: a black
  // pixel is a window not drawn yet.
  PictureRgb behind{};
  ASSERT_TRUE(x.wait_until(
      [&] {
        behind = pixel(x.picture(window), 700, 500);
        return behind != PictureRgb{0, 0, 0};
      },
      30s));
  // The consent box and the button are drawn (not the screen behind).
  ASSERT_TRUE(x.wait_until(
      [&] {
        picture = x.picture(window);
        return pixel(picture, CONSENT_BOX_X, CONSENT_BOX_Y) != behind &&
               pixel(picture, INSTALL_BUTTON_X, INSTALL_BUTTON_Y) != behind;
      },
      30s))
      << program.error_output();
  if (drawn != nullptr) *drawn = picture;
  const PictureRgb disabled_button = pixel(picture, INSTALL_BUTTON_X, INSTALL_BUTTON_Y);

  x.click(window, CONSENT_BOX_X, CONSENT_BOX_Y);
  ASSERT_TRUE(x.wait_until(
      [&] { return pixel(x.picture(window), INSTALL_BUTTON_X, INSTALL_BUTTON_Y) != disabled_button; }, 30s))
      << "the button never turned enabled\n"
      << program.error_output();
  x.click(window, INSTALL_BUTTON_X, INSTALL_BUTTON_Y);
}

}  // namespace corvina::test
