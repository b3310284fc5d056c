// Whole-frame comparison for the video tests: every pixel against an
// expectation, the first mismatches named, and the rendered picture saved as
// a PNG (path printed) when the check fails, so the fault can be looked at.
#pragma once

#include <functional>
#include <string>

#include "core/chips/palette.h"
#include "core/machine/video.h"

namespace corvina::test {

using ExpectedPixel = std::function<Rgb(int x, int y)>;

// Adds a test failure listing the mismatches (and saves the frame as
// `<name>.png` in the test temp folder) when any pixel differs.
void expect_frame(const FrameBuffer& frame, const ExpectedPixel& expected, const std::string& name);

// Saves the frame for a human to look at and returns where it went.
std::string save_frame_for_inspection(const FrameBuffer& frame, const std::string& name);

}  // namespace corvina::test
