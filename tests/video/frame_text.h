// Reads mode-1 text back from a rendered picture: each character cell is 16
// x 16 picture pixels (8 x 8 CPC pixels, each doubled both ways) and is
// matched against the firmware's own font. What this sees is what the user
// would see, so it checks the renderer end to end rather than video RAM.
#pragma once

#include <string>
#include <vector>

#include "core/chips/palette.h"
#include "core/machine/video.h"
#include "support/screen_text.h"

namespace corvina::test {

struct FrameTextArea {
  int left = 80;  // picture column of the first cell
  int top = 100;  // picture row of the first cell
  int columns = 40;
  int rows = 25;
};

// One string per cell row, trailing blanks removed. A picture pixel counts as
// ink when it shows `ink` and as background when it shows `paper`; a cell
// with any other colour, with a CPC pixel whose four picture pixels differ,
// or whose pattern is no printable glyph reads as '?'.
std::vector<std::string> read_frame_text(const FrameBuffer& frame, const ScreenFont& font, Rgb paper,
                                         Rgb ink, const FrameTextArea& area = {});

}  // namespace corvina::test
