// The main window's renderer on a real window (Xvfb + lavapipe, validation
// on): what reaches the screen is read back from the presented image and
// compared with the frame that went in.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "gpu/frame_renderer.h"
#include "gpu_session.h"
#include "support/rom_machine.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

constexpr uint32_t WIDTH = 800;
constexpr uint32_t HEIGHT = 600;

// Every pixel differs from its neighbours in at least one channel, so a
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

std::vector<uint8_t> solid(uint8_t r, uint8_t g, uint8_t b, size_t pixels = size_t{WIDTH} * HEIGHT) {
  std::vector<uint8_t> rgb(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    rgb[i * 3] = r;
    rgb[i * 3 + 1] = g;
    rgb[i * 3 + 2] = b;
  }
  return rgb;
}

FrameCapture render_and_capture(FrameRenderer& renderer, std::span<const uint8_t> rgb) {
  request_frame_capture(renderer);
  render_main_window(renderer, rgb);
  std::optional<FrameCapture> capture = take_frame_capture(renderer);
  return capture ? *capture : FrameCapture{};
}

// Pixels of the 800 x 600 picture at (left, top) of the capture that differ
// from `rgb`; the first few are reported.
size_t picture_mismatches(const FrameCapture& capture, std::span<const uint8_t> rgb, uint32_t left,
                          uint32_t top) {
  size_t mismatches = 0;
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const uint8_t* want = &rgb[(size_t{y} * WIDTH + x) * 3];
      const uint8_t* got = &capture.rgba[(size_t{y + top} * capture.width + x + left) * 4];
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2] || got[3] != 255) {
        if (mismatches++ < 5) {
          ADD_FAILURE() << "picture pixel " << x << "," << y << ": got " << int{got[0]} << ","
                        << int{got[1]} << "," << int{got[2]} << "," << int{got[3]} << " want "
                        << int{want[0]} << "," << int{want[1]} << "," << int{want[2]};
        }
      }
    }
  }
  return mismatches;
}

// Pixels of the rectangle that are not opaque black.
size_t non_black(const FrameCapture& capture, uint32_t left, uint32_t top, uint32_t right,
                 uint32_t bottom) {
  size_t count = 0;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      if (test::capture_rgb(capture, x, y) != 0) {
        ++count;
      }
    }
  }
  return count;
}

struct Window {
  test::WindowPtr window;
  FrameRenderer renderer;
};

// A window of the given size with a frame renderer for an 800 x 600 frame.
void open_window(const test::GpuSession& session, int width, int height, Window& out) {
  out.window = session.make_window(width, height, "frame renderer test");
  ASSERT_NE(out.window, nullptr) << SDL_GetError();
  Result<FrameRenderer> created =
      create_frame_renderer(session.instance(), out.window.get(), WIDTH, HEIGHT);
  ASSERT_TRUE(created.ok()) << created.error().message;
  out.renderer = std::move(created).value();
}

TEST(FrameRenderer, FrameShaderShowsTheFrameByteForByteAt800x600) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, WIDTH, HEIGHT, w));
  EXPECT_EQ(surface_size(w.renderer).width, WIDTH);
  EXPECT_EQ(surface_size(w.renderer).height, HEIGHT);

  const std::vector<uint8_t> rgb = test_pattern();
  const FrameCapture capture = render_and_capture(w.renderer, rgb);
  test::dump_capture(capture, "frame_800x600");
  ASSERT_EQ(capture.width, WIDTH);
  ASSERT_EQ(capture.height, HEIGHT);
  EXPECT_EQ(picture_mismatches(capture, rgb, 0, 0), 0u);
  EXPECT_EQ(presented_frame_count(w.renderer), 1u);
}

TEST(FrameRenderer, BootedCpcFrameReachesTheScreenUnchanged) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  for (int frame = 0; frame < 60; ++frame) {
    run_frame(machine);
  }
  FrameBuffer frame;
  render_screen(machine, frame);

  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, WIDTH, HEIGHT, w));
  const FrameCapture capture = render_and_capture(w.renderer, frame.pixels);
  test::dump_capture(capture, "booted_cpc");
  ASSERT_EQ(capture.width, WIDTH);
  ASSERT_EQ(capture.height, HEIGHT);
  EXPECT_EQ(picture_mismatches(capture, frame.pixels, 0, 0), 0u);

  // Through the CRT shader at scale 2 the sign-on stays legible: yellow
  // strokes on blue where the frame has them, scanline gaps between.
  w.renderer.crt_enabled = true;
  SDL_SetWindowSize(w.window.get(), 1600, 1200);
  test::pump_events();
  resize_frame_renderer(w.renderer);
  const FrameCapture crt = render_and_capture(w.renderer, frame.pixels);
  test::dump_capture(crt, "booted_cpc_crt");
  ASSERT_EQ(crt.width, 1600u);
  size_t yellow = 0;
  size_t yellow_in_frame = 0;
  for (uint32_t y = 0; y < HEIGHT; ++y) {
    for (uint32_t x = 0; x < WIDTH; ++x) {
      const uint8_t* p = &frame.pixels[(size_t{y} * WIDTH + x) * 3];
      yellow_in_frame += p[0] > 200 && p[1] > 200 && p[2] < 100;
      const uint32_t out = test::capture_rgb(crt, 2 * x, 2 * y + 1);
      yellow += (out >> 16) > 150 && ((out >> 8) & 0xFF) > 150 && (out & 0xFF) < 120;
    }
  }
  EXPECT_GT(yellow_in_frame, 1000u);
  EXPECT_GT(yellow, yellow_in_frame / 4);
}

TEST(FrameRenderer, WideWindowHasBlackBarsBesideAnUnscaledPicture) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, 1600, HEIGHT, w));
  const std::vector<uint8_t> rgb = test_pattern();
  const FrameCapture capture = render_and_capture(w.renderer, rgb);
  test::dump_capture(capture, "frame_1600x600");
  ASSERT_EQ(capture.width, 1600u);
  ASSERT_EQ(capture.height, HEIGHT);
  EXPECT_EQ(non_black(capture, 0, 0, 400, HEIGHT), 0u);
  EXPECT_EQ(non_black(capture, 1200, 0, 1600, HEIGHT), 0u);
  EXPECT_EQ(picture_mismatches(capture, rgb, 400, 0), 0u);
}

TEST(FrameRenderer, FractionalViewportCoversRowsByTheTopLeftRule) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, 900, 700, w));
  const FrameCapture capture = render_and_capture(w.renderer, solid(200, 100, 50));
  ASSERT_EQ(capture.width, 900u);
  ASSERT_EQ(capture.height, 700u);
  // Viewport y 12.5, height 675 (scale 1.125); scissor rows 12 .. 686.
  EXPECT_EQ(non_black(capture, 0, 0, 900, 12), 0u);
  EXPECT_EQ(non_black(capture, 0, 687, 900, 700), 0u);
  for (uint32_t y : {12u, 13u, 350u, 685u, 686u}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(test::capture_rgb(capture, 0, y), 0xC86432u);
    EXPECT_EQ(test::capture_rgb(capture, 899, y), 0xC86432u);
  }
}

TEST(FrameRenderer, ShortFrameUpdatesOnlyItsWholePixels) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, WIDTH, HEIGHT, w));
  // Before anything is uploaded the texture is transparent black.
  FrameCapture capture = render_and_capture(w.renderer, {});
  ASSERT_EQ(capture.width, WIDTH);
  EXPECT_EQ(non_black(capture, 0, 0, WIDTH, HEIGHT), 0u);

  render_main_window(w.renderer, solid(10, 20, 30));
  // One and a half rows plus two stray bytes: 1,200 whole pixels change.
  std::vector<uint8_t> part = solid(250, 0, 0, 1200);
  part.push_back(99);
  part.push_back(99);
  capture = render_and_capture(w.renderer, part);
  ASSERT_EQ(capture.width, WIDTH);
  EXPECT_EQ(test::capture_rgb(capture, 0, 0), 0xFA0000u);
  EXPECT_EQ(test::capture_rgb(capture, 799, 0), 0xFA0000u);
  EXPECT_EQ(test::capture_rgb(capture, 399, 1), 0xFA0000u);
  EXPECT_EQ(test::capture_rgb(capture, 400, 1), 0x0A141Eu);
  EXPECT_EQ(test::capture_rgb(capture, 0, 2), 0x0A141Eu);
  EXPECT_EQ(test::capture_rgb(capture, 799, 599), 0x0A141Eu);

  // A frame with extra bytes uses the first 800 x 600 pixels only.
  std::vector<uint8_t> long_frame = solid(1, 2, 3);
  long_frame.resize(long_frame.size() + 3000, 0xFF);
  capture = render_and_capture(w.renderer, long_frame);
  EXPECT_EQ(test::capture_rgb(capture, 799, 599), 0x010203u);
}

TEST(FrameRenderer, FollowsResizesAndRebuildsWhenTheSwapchainGoesStale) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, WIDTH, HEIGHT, w));
  const std::vector<uint8_t> rgb = test_pattern();
  render_main_window(w.renderer, rgb);
  EXPECT_EQ(swapchain_build_count(w.renderer), 1u);

  // A resize the caller reports.
  SDL_SetWindowSize(w.window.get(), 1600, 1200);
  test::pump_events();
  resize_frame_renderer(w.renderer);
  EXPECT_EQ(swapchain_build_count(w.renderer), 2u);
  FrameCapture capture = render_and_capture(w.renderer, rgb);
  ASSERT_EQ(capture.width, 1600u);
  ASSERT_EQ(capture.height, 1200u);
  // Scale 2: source pixel (x, y) covers output (2x .. 2x+1, 2y .. 2y+1).
  for (auto [x, y] : {std::pair{0u, 0u}, {1u, 1u}, {799u, 599u}, {123u, 456u}, {1598u, 1199u}}) {
    const uint8_t* p = &rgb[(size_t{y / 2} * WIDTH + x / 2) * 3];
    EXPECT_EQ(test::capture_rgb(capture, x, y),
              (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2])
        << x << "," << y;
  }

  // A resize nobody reports: acquire calls the swapchain suboptimal or out
  // of date, and within a few frames the picture follows the window.
  SDL_SetWindowSize(w.window.get(), 1000, 1000);
  test::pump_events();
  for (int frame = 0; frame < 3; ++frame) {
    render_main_window(w.renderer, rgb);
  }
  EXPECT_GE(swapchain_build_count(w.renderer), 3u);
  capture = render_and_capture(w.renderer, rgb);
  ASSERT_EQ(capture.width, 1000u);
  ASSERT_EQ(capture.height, 1000u);
  // Scale 1.25, viewport y 125 .. 875.
  EXPECT_EQ(non_black(capture, 0, 0, 1000, 125), 0u);
  EXPECT_EQ(non_black(capture, 0, 875, 1000, 1000), 0u);

  // Minimised and restored: nothing fails, frames keep coming.
  SDL_MinimizeWindow(w.window.get());
  test::pump_events();
  resize_frame_renderer(w.renderer);
  render_main_window(w.renderer, rgb);
  SDL_RestoreWindow(w.window.get());
  test::pump_events();
  resize_frame_renderer(w.renderer);
  const uint64_t before = presented_frame_count(w.renderer);
  render_main_window(w.renderer, rgb);
  EXPECT_EQ(presented_frame_count(w.renderer), before + 1);
}

// A window wider than the GPU can draw into (X allows 32767 pixels a side;
// lavapipe's images, framebuffers and viewports stop at 16384). X11's
// surface takes only the window's own size, so no swapchain fits: frames are
// skipped, said once in the log, and nothing invalid reaches the GPU (the
// session's validation layer counts every message), neither for the
// swapchain nor for the CRT shader's intermediate images or the overlay.
// Back at a size the GPU can draw, the letterboxed picture returns.
TEST(FrameRenderer, WindowWiderThanTheGpuCanDrawSkipsFramesWithoutInvalidCommands) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  Window w;
  ASSERT_NO_FATAL_FAILURE(open_window(session, WIDTH, HEIGHT, w));
  w.renderer.crt_enabled = true;
  const std::vector<uint8_t> rgb = solid(200, 100, 50);
  const UiCallback ui = [](ImGuiContext*) {
    ImGui::SetNextWindowPos(ImVec2(8, 8));
    ImGui::Begin("overlay");
    ImGui::TextUnformatted("over the picture");
    ImGui::End();
  };
  render_main_window(w.renderer, rgb, ui);

  (void)take_log_messages();
  SDL_SetWindowSize(w.window.get(), 17000, 300);
  test::pump_events();
  resize_frame_renderer(w.renderer);
  const uint64_t presented = presented_frame_count(w.renderer);
  for (int frame = 0; frame < 3; ++frame) {
    render_main_window(w.renderer, rgb, ui);
  }
  EXPECT_EQ(presented_frame_count(w.renderer), presented);
  const std::vector<std::string> log = take_log_messages();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Can't draw into a window of 17000 x 300 pixels: the GPU draws at most 16384 x 16384"),
            1)
      << ::testing::PrintToString(log);

  SDL_SetWindowSize(w.window.get(), 1600, 300);
  test::pump_events();
  resize_frame_renderer(w.renderer);
  request_frame_capture(w.renderer);
  render_main_window(w.renderer, rgb, ui);
  const std::optional<FrameCapture> capture = take_frame_capture(w.renderer);
  ASSERT_TRUE(capture.has_value());
  ASSERT_EQ(capture->width, 1600u);
  // Scale 0.5: a 400 x 300 picture from x = 600.
  EXPECT_EQ(test::capture_rgb(*capture, 599, 150), 0u);
  EXPECT_NE(test::capture_rgb(*capture, 800, 150), 0u);
  EXPECT_EQ(test::capture_rgb(*capture, 1000, 150), 0u);
}

}  // namespace
}  // namespace corvina
