// The keyboard picture's colours: light grey keys on a dark case. The tests
// of the embedded picture read them from here.
#pragma once

#include "tools/keyboard_picture/canvas.h"

namespace keyboard_picture {

inline constexpr Rgb CASE_COLOUR = {42, 42, 46};
// The key's top face, where the legends are printed; it covers each key's
// centre.
inline constexpr Rgb KEY_COLOUR = {214, 213, 206};
// The key's sides, a bevel round the face.
inline constexpr Rgb KEY_SIDE_COLOUR = {160, 159, 152};
inline constexpr Rgb LEGEND_COLOUR = {36, 36, 40};
inline constexpr Rgb TITLE_STRIP_COLOUR = {26, 26, 29};
inline constexpr Rgb TITLE_LINE_COLOUR = {92, 92, 98};
inline constexpr Rgb TITLE_TEXT_COLOUR = {196, 196, 200};

}  // namespace keyboard_picture
