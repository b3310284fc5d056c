// The main window's renderer on a real window (Xvfb + lavapipe, validation
// on): what reaches the screen is read back from the presented image.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/frame_renderer.h"
#include "gpu_session.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

constexpr uint32_t WIDTH = 800;
constexpr uint32_t HEIGHT = 600;

// Every pixel different from its neighbours in at least one channel, so a
// doubled or lost column or row cannot go unnoticed.
std::vector<uint8_t> test_pattern() {
  std::vector<uint8_t> rgb(size_t{WIDTH} * HEIGHT * 3);
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      uint8_t* p = &rgb[(size_t{y} * WIDTH + x) * 3];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>((x >> 8) * 64 + (y >> 8) * 16 + ((x + y) & 15));
    }
  }
  return rgb;
}

FrameCapture render_and_capture(FrameRenderer& renderer, const std::vector<uint8_t>& rgb) {
  request_frame_capture(renderer);
  render_main_window(renderer, rgb);
  std::optional<FrameCapture> capture = take_frame_capture(renderer);
  return capture ? *capture : FrameCapture{};
}

TEST(FrameRenderer, FrameShaderShowsTheFrameByteForByteAt800x600) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr window = session.make_window(WIDTH, HEIGHT, "frame renderer test");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Result<FrameRenderer> created = create_frame_renderer(session.instance(), window.get(), WIDTH, HEIGHT);
  ASSERT_TRUE(created.ok()) << created.error().message;
  FrameRenderer renderer = std::move(created).value();

  const std::vector<uint8_t> rgb = test_pattern();
  const FrameCapture capture = render_and_capture(renderer, rgb);
  test::dump_capture(capture, "frame_800x600");
  ASSERT_EQ(capture.width, WIDTH);
  ASSERT_EQ(capture.height, HEIGHT);
  size_t mismatches = 0;
  for (size_t i = 0; i < size_t{WIDTH} * HEIGHT; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (capture.rgba[i * 4 + c] != rgb[i * 3 + c]) {
        if (mismatches++ < 5) {
          ADD_FAILURE() << "pixel " << i % WIDTH << "," << i / WIDTH << " channel " << c;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace corvina
