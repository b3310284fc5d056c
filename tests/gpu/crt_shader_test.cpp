// The CRT shader: a double-precision reference of its arithmetic reproduces
// the worked values, and the GPU's pixels agree with the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "crt_reference.h"
#include "gpu/frame_renderer.h"
#include "gpu/letterbox.h"
#include "gpu_session.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

using test::Colour;

CrtParams default_params() { return make_crt_params(CrtSettings{}, 800, 600); }

// A flat texture of one grey level.
test::TexelFetch flat(double level) {
  return [level](int, int) { return Colour{level, level, level}; };
}

TEST(CrtReference, BlurWeightsAtATexelCentre) {
  const std::array<double, 5> weights = test::crt_blur_weights(10.5, 0.65);
  const std::array<double, 5> expected{0.0054, 0.1879, 0.6135, 0.1879, 0.0054};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(weights[i], expected[i], 5e-5) << i;
  }
  // The narrowest blur keeps only the nearest column.
  const std::array<double, 5> sharp = test::crt_blur_weights(10.5, 0.03);
  EXPECT_NEAR(sharp[2], 1.0, 1e-12);
  EXPECT_LT(sharp[0] + sharp[1] + sharp[3] + sharp[4], 1e-200);
}

TEST(CrtReference, BeamProfile) {
  for (double beam : {1.0, 5.94, 9.0}) {
    EXPECT_EQ(test::crt_scan_weight(0.0, beam), 1.0);
    EXPECT_NEAR(test::crt_scan_weight(1.0, beam), 0.0, 1e-60);
    EXPECT_NEAR(test::crt_scan_weight(1.7, beam), 0.0, 1e-60);
  }
  EXPECT_NEAR(test::crt_scan_weight(0.5, 9.0), 0.0442, 5e-5);
}

TEST(CrtReference, ScanFactorOverSuccessiveOutputRows) {
  struct Row {
    double scale;
    int output_row;
    double beam;
    double factor;
  };
  // line_height 2; black source: beam 9, white source: beam 9 x 0.66.
  const Row rows[] = {
      {1.0, 0, 9.0, 0.5263},  {1.0, 1, 9.0, 0.5263},  {1.0, 2, 9.0, 0.5263},
      {1.0, 0, 5.94, 0.6278}, {1.0, 1, 5.94, 0.6278}, {2.0, 0, 9.0, 0.258},
      {2.0, 1, 9.0, 0.777},   {2.0, 2, 9.0, 0.777},   {2.0, 3, 9.0, 0.258},
      {2.0, 4, 9.0, 0.258},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "scale " << row.scale << " row " << row.output_row
                                    << " beam " << row.beam);
    const double texel_y = (row.output_row + 0.5) / row.scale;
    const double footprint = 1.0 / (2.0 * row.scale);
    EXPECT_NEAR(test::crt_scan_factor(texel_y / 2.0, row.beam, footprint), row.factor, 5e-4);
  }
  // Scanline strength 0.6 on black at scale 1: 1 + (0.5263 - 1) x 0.6.
  EXPECT_NEAR(1.0 + (test::crt_scan_factor(0.25, 9.0, 0.5) - 1.0) * 0.6, 0.7158, 5e-4);
}

TEST(CrtReference, FlatGreyWithoutScanlinesOrMaskOnlyChangesGamma) {
  CrtSettings settings;
  settings.scanline_strength = 0.0f;
  settings.mask_strength = 0.0f;
  settings.bright_boost = 1.0f;
  const CrtParams params = make_crt_params(settings, 800, 600);
  const Colour out = test::crt_fragment(params, flat(0.5), {10.5, 20.5, 10.5 / 800, 20.5 / 600, 0.5});
  for (double channel : out) {
    EXPECT_NEAR(channel, 0.469, 5e-4);
  }
}

TEST(CrtReference, StaggeredMaskAnchoredToTheWindow) {
  const CrtParams params = default_params();
  // Phase of each pixel column on cell rows 0 and 1 (mask_cell_px 2).
  const int row0[] = {0, 0, 1, 1, 2, 2, 0, 0};
  const int row1[] = {1, 1, 2, 2, 0, 0};
  const auto phase_of = [&](double x, double y) {
    const Colour mask = test::crt_mask(params, x + 0.5, y + 0.5);
    return mask[0] == 1.0 ? 0 : mask[1] == 1.0 ? 1 : 2;
  };
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(phase_of(x, 0), row0[x]) << x;
    EXPECT_EQ(phase_of(x, 1), row0[x]) << x;
  }
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(phase_of(x, 2), row1[x]) << x;
    EXPECT_EQ(phase_of(x, 3), row1[x]) << x;
  }
  const Colour red = test::crt_mask(params, 0.5, 0.5);
  EXPECT_NEAR(red[0], 1.0, 1e-9);
  EXPECT_NEAR(red[1], 0.86, 1e-6);
  EXPECT_NEAR(red[2], 0.86, 1e-6);
  // A 1600 x 600 window: the picture's first column lies in cell 200.
  EXPECT_EQ(phase_of(400, 0), 2);
}

// A texture whose neighbouring texels differ widely, so blur weights, row
// blending and edge clamping all show in the output.
uint8_t texel_byte(int x, int y, int channel) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(channel) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<uint8_t>(h);
}

std::vector<uint8_t> noise_frame() {
  std::vector<uint8_t> rgb(size_t{800} * 600 * 3);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      for (int c = 0; c < 3; ++c) {
        rgb[(size_t(y) * 800 + x) * 3 + c] = texel_byte(x, y, c);
      }
    }
  }
  return rgb;
}

Colour noise_texel(int x, int y) {
  return {texel_byte(x, y, 0) / 255.0, texel_byte(x, y, 1) / 255.0, texel_byte(x, y, 2) / 255.0};
}

// Compares read-back pixels inside the picture with the reference (and
// expects black bars around it); returns how many pixels were compared.
int compare_with_reference(const FrameCapture& capture, const CrtSettings& settings) {
  const CrtParams params = make_crt_params(settings, 800, 600);
  const Letterbox box = compute_letterbox(capture.width, capture.height, 800, 600);
  const double footprint = 1.0 / (params.line_height * box.scale);
  int checked = 0;
  // Corners, edges and a spread of inner points of the picture.
  const uint32_t x0 = box.scissor_x, y0 = box.scissor_y;
  const uint32_t w = box.scissor_width, h = box.scissor_height;
  std::vector<std::pair<uint32_t, uint32_t>> points = {
      {x0, y0}, {x0 + w - 1, y0}, {x0, y0 + h - 1},
      {x0 + w - 1, y0 + h - 1}, {x0 + w / 2, y0}, {x0, y0 + h / 2}};
  for (uint32_t i = 0; i < 40; ++i) {
    points.emplace_back(x0 + (i * 7919u + 13u) % w, y0 + (i * 104729u + 7u) % h);
  }
  if (x0 > 0) {
    EXPECT_EQ(test::capture_rgb(capture, x0 - 1, y0 + h / 2), 0u);
  }
  if (y0 > 0) {
    EXPECT_EQ(test::capture_rgb(capture, x0 + w / 2, y0 - 1), 0u);
  }
  for (auto [x, y] : points) {
    test::CrtFragment fragment;
    fragment.frag_x = x + 0.5;
    fragment.frag_y = y + 0.5;
    fragment.uv_x = (fragment.frag_x - box.x) / box.width;
    fragment.uv_y = (fragment.frag_y - box.y) / box.height;
    fragment.footprint = footprint;
    const Colour want = test::crt_fragment(params, noise_texel, fragment);
    const uint8_t* got = &capture.rgba[(size_t{y} * capture.width + x) * 4];
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(got[c], std::clamp(want[c], 0.0, 1.0) * 255.0, 2.0)
          << "pixel " << x << "," << y << " channel " << c;
    }
    EXPECT_EQ(got[3], 255);
    ++checked;
  }
  return checked;
}

TEST(CrtShader, GpuPixelsAgreeWithTheReferenceAtScalesOneAndTwo) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr window = session.make_window(800, 600, "crt test");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Result<FrameRenderer> created = create_frame_renderer(session.instance(), window.get(), 800, 600);
  ASSERT_TRUE(created.ok()) << created.error().message;
  FrameRenderer renderer = std::move(created).value();
  renderer.crt_enabled = true;
  const std::vector<uint8_t> frame = noise_frame();

  // Scale 1 with the defaults.
  request_frame_capture(renderer);
  render_main_window(renderer, frame);
  std::optional<FrameCapture> capture = take_frame_capture(renderer);
  ASSERT_TRUE(capture.has_value());
  ASSERT_EQ(capture->width, 800u);
  test::dump_capture(*capture, "crt_scale1");
  EXPECT_GE(compare_with_reference(*capture, CrtSettings{}), 20);

  // Scale 2 with settings that all differ from each other and from the
  // defaults, so a field sent to the wrong offset shows.
  CrtSettings settings;
  settings.mask_cell_px = 3.0f;
  settings.mask_min = 0.5f;
  settings.mask_strength = 0.45f;
  settings.scanline_beam = 7.0f;
  settings.scanline_strength = 0.8f;
  settings.beam_bloom = 0.55f;
  settings.bright_boost = 1.3f;
  settings.horizontal_blur = 0.8f;
  settings.pixels_per_scanline = 4.0f;
  set_crt_settings(renderer, settings);
  EXPECT_EQ(renderer.crt_settings, settings);
  SDL_SetWindowSize(window.get(), 1600, 1200);
  test::pump_events();
  resize_frame_renderer(renderer);
  request_frame_capture(renderer);
  render_main_window(renderer, frame);
  capture = take_frame_capture(renderer);
  ASSERT_TRUE(capture.has_value());
  ASSERT_EQ(capture->width, 1600u);
  ASSERT_EQ(capture->height, 1200u);
  test::dump_capture(*capture, "crt_scale2");
  EXPECT_GE(compare_with_reference(*capture, settings), 20);

  // Switched off, the frame shader shows the texture again.
  renderer.crt_enabled = false;
  request_frame_capture(renderer);
  render_main_window(renderer, frame);
  capture = take_frame_capture(renderer);
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(test::capture_rgb(*capture, 3, 5),
            (uint32_t{texel_byte(1, 2, 0)} << 16) | (uint32_t{texel_byte(1, 2, 1)} << 8) |
                texel_byte(1, 2, 2));
}

// The blur and scanline data are worked out per window column and row into
// images that follow the window's size: they must line up with the picture
// wherever the letterbox puts it, at fractional scales, and after the window
// shrinks as well as grows.
TEST(CrtShader, GpuPixelsAgreeWithTheReferenceInLetterboxedWindowsAcrossResizes) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr window = session.make_window(1000, 600, "crt letterbox");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Result<FrameRenderer> created = create_frame_renderer(session.instance(), window.get(), 800, 600);
  ASSERT_TRUE(created.ok()) << created.error().message;
  FrameRenderer renderer = std::move(created).value();
  renderer.crt_enabled = true;
  const std::vector<uint8_t> frame = noise_frame();
  struct Size {
    int width, height;
  };
  // Bars at the sides (x offset 100), a fractional scale with bars above and
  // below, a smaller window, then back to the first size.
  for (const Size size : {Size{1000, 600}, Size{900, 700}, Size{640, 480}, Size{1000, 600}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    SDL_SetWindowSize(window.get(), size.width, size.height);
    test::pump_events();
    resize_frame_renderer(renderer);
    request_frame_capture(renderer);
    render_main_window(renderer, frame);
    std::optional<FrameCapture> capture = take_frame_capture(renderer);
    ASSERT_TRUE(capture.has_value());
    ASSERT_EQ(capture->width, static_cast<uint32_t>(size.width));
    ASSERT_EQ(capture->height, static_cast<uint32_t>(size.height));
    EXPECT_GE(compare_with_reference(*capture, CrtSettings{}), 20);
  }
}

TEST(CrtShader, ExtremeSettingsDrawWithoutFailing) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr window = session.make_window(900, 700, "crt extremes");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Result<FrameRenderer> created = create_frame_renderer(session.instance(), window.get(), 800, 600);
  ASSERT_TRUE(created.ok()) << created.error().message;
  FrameRenderer renderer = std::move(created).value();
  renderer.crt_enabled = true;
  const std::vector<uint8_t> frame = noise_frame();
  // Zero and negative cells, zero line height, no blur: nothing is
  // validated, the shader must still produce a frame.
  const CrtSettings extremes[] = {
      {0.0f, 0.6f, 0.35f, 9.0f, 0.6f, 0.66f, 1.6f, 0.0f, 0.0f},
      {-2.0f, -1.0f, 2.0f, -3.0f, 1.0f, 0.0f, 0.0f, -1.0f, -2.0f},
      {1e-30f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, 100.0f, 1e9f, 1e-30f},
  };
  for (const CrtSettings& settings : extremes) {
    set_crt_settings(renderer, settings);
    request_frame_capture(renderer);
    render_main_window(renderer, frame);
    std::optional<FrameCapture> capture = take_frame_capture(renderer);
    ASSERT_TRUE(capture.has_value());
    EXPECT_EQ(capture->width, 900u);
  }
  // The sharpest blur at a non-integer scale: every column still has a
  // colour (the weights of both nearest taps may underflow).
  CrtSettings sharp;
  sharp.horizontal_blur = 0.0f;
  sharp.scanline_strength = 0.0f;
  sharp.mask_strength = 0.0f;
  sharp.bright_boost = 1.0f;
  set_crt_settings(renderer, sharp);
  std::vector<uint8_t> white(frame.size(), 255);
  request_frame_capture(renderer);
  render_main_window(renderer, white);
  std::optional<FrameCapture> capture = take_frame_capture(renderer);
  ASSERT_TRUE(capture.has_value());
  size_t dark = 0;
  for (uint32_t x = 0; x < 900; ++x) {
    if (test::capture_rgb(*capture, x, 350) != 0xFFFFFFu) {
      ++dark;
    }
  }
  EXPECT_EQ(dark, 0u);
}

}  // namespace
}  // namespace corvina
