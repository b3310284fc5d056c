/*
 * Checks and saves emulated frames for tests: a frame is written as a PNG under gtest's temporary
 * folder, and a whole frame is compared pixel by pixel with a function giving each expected
 * colour, the mismatches collected into one failure that also names the saved picture.
 */
#include "frame_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "core/media/frame_png.h"

namespace corvina::test {
namespace {

std::string describe(Rgb rgb) {
  std::ostringstream text;
  text << "(" << int{rgb.r} << "," << int{rgb.g} << "," << int{rgb.b} << ")";
  return text.str();
}

// Every byte that is not a letter or digit becomes '_', so "a b/c" gives "a_b_c"; the cast keeps
// bytes above 127 valid for isalnum.
std::string file_safe(const std::string& name) {
  std::string safe = name;
  for (char& ch : safe) {
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
  }
  return safe;
}

}  // namespace

std::string save_frame_for_inspection(const FrameBuffer& frame, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / ("corvina_" + file_safe(name) + ".png");
  const Result<void> written = write_frame_png(frame, path);
  // On a write error the message stands where the path would, so a failure report still reads
  // sensibly.
  return written.ok() ? path.string() : written.error().message;
}

void expect_frame(const FrameBuffer& frame, const ExpectedPixel& expected, const std::string& name) {
  constexpr int kReported = 8;
  int mismatches = 0;
  std::ostringstream report;
  for (int y = 0; y < FRAME_HEIGHT; ++y) {
    for (int x = 0; x < FRAME_WIDTH; ++x) {
      const Rgb want = expected(x, y);
      const Rgb got = frame_pixel(frame, x, y);
      if (got == want) continue;
      // Only the first eight mismatches are described, but counting goes on so the total is exact.
      if (mismatches < kReported) {
        report << "  pixel (" << x << "," << y << "): got " << describe(got) << ", expected "
               << describe(want) << "\n";
      }
      ++mismatches;
    }
  }
  // One failure per frame rather than per pixel, with the picture saved once.
  if (mismatches != 0) {
    ADD_FAILURE() << name << ": " << mismatches << " pixels differ\n"
                  << report.str() << "  picture saved: " << save_frame_for_inspection(frame, name);
  }
}

}  // namespace corvina::test
