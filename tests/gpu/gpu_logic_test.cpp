// The renderer's decisions that need no GPU: the letterbox, the CRT uniform
// block, the RGB expansion, the surface format rule, the size limits of
// drawing targets and event routing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "gpu/crt_params.h"
#include "gpu/extent_limits.h"
#include "gpu/letterbox.h"
#include "gpu/rgb_expand.h"
#include "gpu/surface_format.h"
#include "gpu/ui_layer.h"

namespace corvina {
namespace {

// Each row is the letterbox of an 800 x 600 frame: the scale is the smaller of width / 800 and
// height / 600 and the picture is centred. For 900 x 700 that is min(1.125, 1.1667) = 1.125, a 900
// x 675 view, y = (700 - 675) / 2 = 12.5 and a scissor starting at row 12. Floats are compared
// exactly, so 2560 x 1440 at 2.4 gives a width of 1920.0001, x of 319.99994 and a scissor starting
// at 319.
TEST(Letterbox, ReproducesTheTableOfDrawableSizes) {
  struct Row {
    uint32_t width, height;
    float scale, x, y, view_width, view_height;
    uint32_t sx, sy, sw, sh;
  };
  // A 0 x 0 drawable keeps a 1 x 1 surface.
  const Row rows[] = {
      {800, 600, 1.0f, 0.0f, 0.0f, 800.0f, 600.0f, 0, 0, 800, 600},
      {1600, 600, 1.0f, 400.0f, 0.0f, 800.0f, 600.0f, 400, 0, 800, 600},
      {1920, 1080, 1.8f, 240.0f, 0.0f, 1440.0f, 1080.0f, 240, 0, 1440, 1080},
      {1000, 1000, 1.25f, 0.0f, 125.0f, 1000.0f, 750.0f, 0, 125, 1000, 750},
      {900, 700, 1.125f, 0.0f, 12.5f, 900.0f, 675.0f, 0, 12, 900, 675},
      {2560, 1440, 2.4f, 319.99994f, 0.0f, 1920.0001f, 1440.0f, 319, 0, 1920, 1440},
      {1, 1, 0.00125f, 0.0f, 0.125f, 1.0f, 0.75f, 0, 0, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
    const Letterbox box = compute_letterbox(row.width, row.height, 800, 600);
    // The 1 x 1 row still counts as visible although its scissor height rounds down to 0 rows.
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.scale, row.scale);
    EXPECT_EQ(box.x, row.x);
    EXPECT_EQ(box.y, row.y);
    EXPECT_EQ(box.width, row.view_width);
    EXPECT_EQ(box.height, row.view_height);
    EXPECT_EQ(box.scissor_x, row.sx);
    EXPECT_EQ(box.scissor_y, row.sy);
    EXPECT_EQ(box.scissor_width, row.sw);
    EXPECT_EQ(box.scissor_height, row.sh);
  }
}

// A zero width or height in either the drawable or the frame gives no visible letterbox.
TEST(Letterbox, NothingToDrawWithoutArea) {
  EXPECT_FALSE(compute_letterbox(0, 0, 800, 600).visible);
  EXPECT_FALSE(compute_letterbox(800, 0, 800, 600).visible);
  EXPECT_FALSE(compute_letterbox(800, 600, 0, 600).visible);
}

// The block is twelve floats: the frame width and height, then the ninth settings value (3.0),
// then the other eight in initializer order, and a final zero word. The static_assert pins the
// size so the memcpy covers exactly the block.
TEST(CrtParams, BlockHoldsTheSettingsAtTheirOffsets) {
  CrtSettings settings{1.5f, 0.25f, 0.5f, 7.0f, 0.75f, 0.625f, 1.25f, 0.375f, 3.0f};
  const CrtParams params = make_crt_params(settings, 800, 600);
  std::array<float, 12> words{};
  static_assert(sizeof(words) == sizeof(CrtParams));
  std::memcpy(words.data(), &params, sizeof(params));
  const std::array<float, 12> expected{800.0f, 600.0f, 3.0f, 1.5f, 0.25f, 0.5f,
                                       7.0f,   0.75f,  0.625f, 1.25f, 0.375f, 0.0f};
  EXPECT_EQ(words, expected);
}

// Pins every default of CrtSettings with exact float equality.
TEST(CrtParams, DefaultsAreTheCrtTableDefaults) {
  const CrtSettings defaults;
  EXPECT_EQ(defaults.mask_cell_px, 2.0f);
  EXPECT_EQ(defaults.mask_min, 0.6f);
  EXPECT_EQ(defaults.mask_strength, 0.35f);
  EXPECT_EQ(defaults.scanline_beam, 9.0f);
  EXPECT_EQ(defaults.scanline_strength, 0.6f);
  EXPECT_EQ(defaults.beam_bloom, 0.66f);
  EXPECT_EQ(defaults.bright_boost, 1.6f);
  EXPECT_EQ(defaults.horizontal_blur, 0.65f);
  EXPECT_EQ(defaults.pixels_per_scanline, 2.0f);
}

// expand_rgb_to_rgba writes only whole RGB triples, no more than the RGBA buffer holds, sets alpha
// to 255 and leaves later bytes as they were (0xEE here). 11 bytes give 3 pixels with 2 bytes
// dropped, 30 bytes into 4 pixels stop at 4, and an empty target takes nothing.
TEST(RgbExpand, WholePixelsOnlyAndTheRestKept) {
  struct Case {
    size_t rgb_bytes;
    size_t rgba_pixels;
    size_t written;
  };
  const Case cases[] = {{0, 4, 0}, {2, 4, 0}, {3, 4, 1}, {11, 4, 3}, {12, 4, 4}, {30, 4, 4}, {12, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb_bytes << " bytes into " << c.rgba_pixels);
    std::vector<uint8_t> rgb(c.rgb_bytes);
    for (size_t i = 0; i < rgb.size(); ++i) {
      // Bytes numbered from 1 make a shifted or swapped channel show up in the check below.
      rgb[i] = static_cast<uint8_t>(i + 1);
    }
    std::vector<uint8_t> rgba(c.rgba_pixels * 4, 0xEE);
    EXPECT_EQ(expand_rgb_to_rgba(rgb, rgba), c.written);
    for (size_t p = 0; p < c.rgba_pixels; ++p) {
      for (size_t k = 0; k < 4; ++k) {
        const uint8_t want = p >= c.written ? 0xEE : k == 3 ? 255 : rgb[p * 3 + k];
        EXPECT_EQ(rgba[p * 4 + k], want) << "pixel " << p << " byte " << k;
      }
    }
  }
}

// pick_surface_format takes the first non-sRGB format, falls back to the first entry when all are
// sRGB, and returns nothing for an empty list.
TEST(SurfaceFormat, FirstNonSrgbFormatElseTheFirst) {
  const VkColorSpaceKHR space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  const std::vector<VkSurfaceFormatKHR> lavapipe{{VK_FORMAT_B8G8R8A8_SRGB, space},
                                                 {VK_FORMAT_B8G8R8A8_UNORM, space}};
  EXPECT_EQ(pick_surface_format(lavapipe)->format, VK_FORMAT_B8G8R8A8_UNORM);
  const std::vector<VkSurfaceFormatKHR> unorm_first{{VK_FORMAT_R8G8B8A8_UNORM, space},
                                                    {VK_FORMAT_B8G8R8A8_SRGB, space}};
  EXPECT_EQ(pick_surface_format(unorm_first)->format, VK_FORMAT_R8G8B8A8_UNORM);
  const std::vector<VkSurfaceFormatKHR> all_srgb{{VK_FORMAT_R8G8B8A8_SRGB, space},
                                                 {VK_FORMAT_B8G8R8A8_SRGB, space}};
  EXPECT_EQ(pick_surface_format(all_srgb)->format, VK_FORMAT_R8G8B8A8_SRGB);
  EXPECT_FALSE(pick_surface_format({}).has_value());
  EXPECT_TRUE(is_bgr_order(VK_FORMAT_B8G8R8A8_UNORM));
  EXPECT_FALSE(is_bgr_order(VK_FORMAT_R8G8B8A8_UNORM));
}

// Each axis takes the smallest of the image, framebuffer and viewport limits: width min(16384,
// 16384, 32768) = 16384, height min(16384, 8192, 4096) = 4096. extent_fits is inclusive at the
// limit.
TEST(ExtentLimits, RenderTargetLimitIsTheSmallestOfImageFramebufferAndViewport) {
  VkPhysicalDeviceLimits limits{};
  limits.maxImageDimension2D = 16384;
  limits.maxFramebufferWidth = 16384;
  limits.maxFramebufferHeight = 8192;
  limits.maxViewportDimensions[0] = 32768;
  limits.maxViewportDimensions[1] = 4096;
  const VkExtent2D limit = render_target_limit(limits);
  EXPECT_EQ(limit.width, 16384u);
  EXPECT_EQ(limit.height, 4096u);
  EXPECT_TRUE(extent_fits({16384, 4096}, limit));
  EXPECT_FALSE(extent_fits({16385, 1}, limit));
  EXPECT_FALSE(extent_fits({1, 4097}, limit));
}

// The surface's fixed current extent is used as it is, or the drawable size when the surface
// reports UINT32_MAX; an open surface is then clamped into the surface's min and max and the
// device limit. A fixed extent over the limit, or any zero size, gives nothing, so 17000 x 300
// becomes 16384 x 300 on an open surface but fails on X11.
TEST(ExtentLimits, SwapchainSizeStaysWithinTheSurfaceAndTheDevice) {
  constexpr uint32_t open = UINT32_MAX;  // the surface leaves the size to the swapchain
  struct Row {
    const char* what;
    VkExtent2D current, min, max, drawable, limit;
    std::optional<VkExtent2D> want;
  };
  const Row rows[] = {
      {"X11 window within the limits", {1600, 1200}, {1600, 1200}, {1600, 1200}, {0, 0}, {16384, 16384},
       VkExtent2D{1600, 1200}},
      {"X11 window wider than the device: no size fits", {17000, 300}, {17000, 300}, {17000, 300}, {0, 0},
       {16384, 16384}, std::nullopt},
      {"open surface wider than the device: clamped", {open, open}, {1, 1}, {32768, 32768}, {17000, 300},
       {16384, 16384}, VkExtent2D{16384, 300}},
      {"open surface: the surface's maximum", {open, open}, {1, 1}, {4096, 4096}, {5000, 300},
       {16384, 16384}, VkExtent2D{4096, 300}},
      {"open surface: the surface's minimum", {open, open}, {64, 64}, {4096, 4096}, {10, 300}, {16384, 16384},
       VkExtent2D{64, 300}},
      {"minimised (0 x 0)", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {16384, 16384}, std::nullopt},
      {"open surface minimised", {open, open}, {1, 1}, {4096, 4096}, {0, 0}, {16384, 16384}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    VkSurfaceCapabilitiesKHR caps{};
    caps.currentExtent = row.current;
    caps.minImageExtent = row.min;
    caps.maxImageExtent = row.max;
    const std::optional<VkExtent2D> got =
        swapchain_extent(caps, wanted_swapchain_extent(caps, row.drawable), row.limit);
    ASSERT_EQ(got.has_value(), row.want.has_value());
    if (got) {
      EXPECT_EQ(got->width, row.want->width);
      EXPECT_EQ(got->height, row.want->height);
    }
  }
}

// event_window_id reads the windowID of keyboard, mouse and text events from their own union
// member; joystick events carry no window and give nothing.
TEST(UiEvents, WindowOfAnEvent) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = 7;
  EXPECT_EQ(event_window_id(event), 7u);
  event = SDL_Event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = 3;
  EXPECT_EQ(event_window_id(event), 3u);
  event = SDL_Event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = 9;
  EXPECT_EQ(event_window_id(event), 9u);
  event = SDL_Event{};
  event.type = SDL_JOYAXISMOTION;
  EXPECT_FALSE(event_window_id(event).has_value());
}

}  // namespace
}  // namespace corvina
