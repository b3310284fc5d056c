// The ImGui passes of both renderers on real windows: the main window's
// overlay over the picture (with user images), and the plain UI windows,
// each with its own context.
#include <gtest/gtest.h>

#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gpu/frame_renderer.h"
#include "gpu/ui_window_renderer.h"
#include "gpu_session.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

// An 800 x 600 RGB frame of one colour.
std::vector<uint8_t> solid_frame(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb(size_t{800} * 600 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  return rgb;
}

// Counts pixels of [left, right) x [top, bottom) whose 0xRRGGBB value matches the predicate;
// bounds past the capture are clipped, not read.
size_t count_pixels(const FrameCapture& capture, uint32_t left, uint32_t top, uint32_t right,
                    uint32_t bottom, bool (*wanted)(uint32_t rgb)) {
  size_t count = 0;
  for (uint32_t y = top; y < bottom && y < capture.height; ++y) {
    for (uint32_t x = left; x < right && x < capture.width; ++x) {
      if (wanted(test::capture_rgb(capture, x, y))) {
        ++count;
      }
    }
  }
  return count;
}

// Red and green above 150 with blue under 100, for the yellow overlay text; is_bright drops the
// blue test so white text counts as well.
bool is_yellowish(uint32_t rgb) {
  return (rgb >> 16) > 150 && ((rgb >> 8) & 0xFF) > 150 && (rgb & 0xFF) < 100;
}
bool is_bright(uint32_t rgb) { return (rgb >> 16) > 150 && ((rgb >> 8) & 0xFF) > 150; }

TEST(UiOverlay, DrawsUserImagesAndTextOverThePicture) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr window = session.make_window(800, 600, "overlay test");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  Result<FrameRenderer> created = create_frame_renderer(session.instance(), window.get(), 800, 600);
  ASSERT_TRUE(created.ok()) << created.error().message;
  FrameRenderer renderer = std::move(created).value();

  // 2 x 2: red, green / blue, white.
  const std::array<uint8_t, 16> image{255, 0, 0, 255, 0, 255, 0, 255,
                                      0, 0, 255, 255, 255, 255, 255, 255};
  // The returned ImTextureID is what the draw list and ImGui::Image take below.
  Result<ImTextureID> texture = upload_ui_texture(renderer, 2, 2, image);
  ASSERT_TRUE(texture.ok()) << texture.error().message;
  // The 2 x 2 RGBA image needs 16 bytes, so 15 bytes or a zero width must be refused.
  EXPECT_FALSE(upload_ui_texture(renderer, 2, 2, std::span(image).first(15)).ok());
  EXPECT_FALSE(upload_ui_texture(renderer, 0, 2, image).ok());

  int calls = 0;
  ImGuiContext* seen = nullptr;
  // Counts its calls and checks that the context it is given is the one current while it runs.
  const UiCallback ui = [&](ImGuiContext* context) {
    ++calls;
    seen = ImGui::GetCurrentContext();
    EXPECT_EQ(context, seen);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // The image covers 100 to 300 on both axes, so each texel's quadrant is 100 pixels square.
    draw->AddImage(texture.value(), ImVec2(100, 100), ImVec2(300, 300));
    // Drawn after the image: the font atlas must be bound again.
    draw->AddText(ImVec2(400, 100), IM_COL32(255, 255, 0, 255), "Corvina overlay");
    ImGui::SetNextWindowPos(ImVec2(400, 300));
    ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::TextUnformatted("A panel with text");
    ImGui::Image(texture.value(), ImVec2(64, 64));
    ImGui::End();
  };
  const std::vector<uint8_t> picture = solid_frame(40, 40, 40);
  // An auto-sized ImGui window stays hidden in its first frame.
  render_main_window(renderer, picture, ui);
  request_frame_capture(renderer);
  render_main_window(renderer, picture, ui);
  std::optional<FrameCapture> capture = take_frame_capture(renderer);
  ASSERT_TRUE(capture.has_value());
  test::dump_capture(*capture, "overlay");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, ui_context(renderer));

  // Linear filtering of a 2 x 2 image: the outer quarter of each quadrant is
  // its texel's pure colour.
  EXPECT_EQ(test::capture_rgb(*capture, 110, 110), 0xFF0000u);
  // These points and the one above sit 10 pixels in from the image's corners, inside those outer
  // quarters.
  EXPECT_EQ(test::capture_rgb(*capture, 290, 110), 0x00FF00u);
  EXPECT_EQ(test::capture_rgb(*capture, 110, 290), 0x0000FFu);
  EXPECT_EQ(test::capture_rgb(*capture, 290, 290), 0xFFFFFFu);
  // The picture stays where nothing is drawn over it.
  EXPECT_EQ(test::capture_rgb(*capture, 50, 50), 0x282828u);
  // 0x282828 is the 40, 40, 40 of solid_frame, here at the far corner of the window.
  EXPECT_EQ(test::capture_rgb(*capture, 799, 599), 0x282828u);
  // The text starts at (400, 100), so the strip right of it must hold yellow strokes, and the
  // panel placed at (400, 300) must hold bright text.
  EXPECT_GT(count_pixels(*capture, 400, 100, 560, 120, is_yellowish), 40u);
  EXPECT_GT(count_pixels(*capture, 400, 300, 600, 330, is_bright), 40u);

  // Without a callable the user interface does not run.
  request_frame_capture(renderer);
  // With no callback the call count stays at 2 and the image area shows the picture again.
  render_main_window(renderer, picture);
  capture = take_frame_capture(renderer);
  ASSERT_TRUE(capture.has_value());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(test::capture_rgb(*capture, 110, 110), 0x282828u);

  // A frame after the texture is released, with a UI that does not use it, must still render.
  release_ui_texture(renderer, texture.value());
  render_main_window(renderer, picture, [](ImGuiContext*) { ImGui::Text("still fine"); });
}

// The font hook runs once during creation with the new renderer's context current, so the ImGuiIO
// it receives is that context's. Creation also leaves no ini file, sets NoMouseCursorChange and
// leaves gamepad navigation off.
TEST(UiOverlay, FontHookRunsOnceWithItsContextCurrent) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr window = session.make_window(320, 240, "font hook test");
  ASSERT_NE(window, nullptr) << SDL_GetError();
  int calls = 0;
  ImGuiIO* hooked = nullptr;
  const UiFontSetup fonts = [&](ImGuiIO& io) {
    ++calls;
    hooked = &io;
    EXPECT_EQ(&io, &ImGui::GetIO());
    io.Fonts->AddFontDefault();
  };
  Result<UiWindowRenderer> created =
      create_ui_window_renderer(session.instance(), window.get(), "font hook device", fonts);
  ASSERT_TRUE(created.ok()) << created.error().message;
  UiWindowRenderer renderer = std::move(created).value();
  EXPECT_EQ(calls, 1);
  ImGui::SetCurrentContext(ui_context(renderer));
  EXPECT_EQ(hooked, &ImGui::GetIO());
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  EXPECT_NE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange, 0);
  EXPECT_EQ(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad, 0);
  // render_ui_window is then called with no context current, so it has to select its own.
  ImGui::SetCurrentContext(nullptr);
  render_ui_window(renderer, [](ImGuiContext*) { ImGui::Text("hooked"); });
}

// Two UI windows must get distinct contexts, and each must show its own text and keep its own
// size.
TEST(UiWindowRenderer, TwoWindowsDrawTextEachWithItsOwnContext) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr status_window = session.make_window(480, 320, "status");
  test::WindowPtr console_window = session.make_window(480, 320, "console");
  ASSERT_NE(status_window, nullptr) << SDL_GetError();
  ASSERT_NE(console_window, nullptr) << SDL_GetError();
  SDL_SetWindowPosition(status_window.get(), 0, 0);
  SDL_SetWindowPosition(console_window.get(), 500, 0);
  Result<UiWindowRenderer> status_created = create_ui_window_renderer(
      session.instance(), status_window.get(), "corvina status panel device");
  ASSERT_TRUE(status_created.ok()) << status_created.error().message;
  Result<UiWindowRenderer> console_created = create_ui_window_renderer(
      session.instance(), console_window.get(), "corvina console window device");
  ASSERT_TRUE(console_created.ok()) << console_created.error().message;
  UiWindowRenderer status = std::move(status_created).value();
  UiWindowRenderer console = std::move(console_created).value();
  ASSERT_NE(ui_context(status), ui_context(console));

  std::vector<ImGuiContext*> contexts;
  // view builds a callback that records the context it receives and fills the whole display with
  // eight lines of text; title and text are captured by value.
  const auto view = [&contexts](const char* title, const char* text) {
    return [&contexts, title, text](ImGuiContext* context) {
      contexts.push_back(context);
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoDecoration);
      for (int line = 0; line < 8; ++line) {
        ImGui::Text("%s line %d", text, line);
      }
      ImGui::End();
    };
  };
  std::optional<FrameCapture> captures[2];
  // Three frames per window, each captured; only the last frame's captures are kept.
  for (int frame = 0; frame < 3; ++frame) {
    request_frame_capture(status);
    request_frame_capture(console);
    render_ui_window(status, view("Status", "Registers and hardware"));
    render_ui_window(console, view("Console", "Console history"));
    captures[0] = take_frame_capture(status);
    captures[1] = take_frame_capture(console);
  }
  // Two calls per frame over three frames make six, and the last frame's pair comes in render
  // order: status, then console.
  ASSERT_EQ(contexts.size(), 6u);
  EXPECT_EQ(contexts[4], ui_context(status));
  EXPECT_EQ(contexts[5], ui_context(console));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(captures[i].has_value());
    EXPECT_EQ(captures[i]->width, 480u);
    // ImGui's default white text on its dark window background.
    EXPECT_GT(count_pixels(*captures[i], 0, 0, 480, 160, is_bright), 200u);
  }
  test::dump_capture(*captures[0], "status_window");
  test::dump_capture(*captures[1], "console_window");
  test::dump_screen("two_ui_windows");
  EXPECT_EQ(presented_frame_count(status), 3u);
  EXPECT_EQ(presented_frame_count(console), 3u);

  // A resize of one window leaves the other alone.
  SDL_SetWindowSize(console_window.get(), 640, 200);
  test::pump_events();
  // Only the console is resized and rebuilt; its capture takes the new 640 x 200 size while the
  // status surface stays 480 wide.
  resize_ui_window_renderer(console);
  request_frame_capture(console);
  render_ui_window(console, view("Console", "Resized console"));
  render_ui_window(status, view("Status", "Registers"));
  captures[1] = take_frame_capture(console);
  ASSERT_TRUE(captures[1].has_value());
  EXPECT_EQ(captures[1]->width, 640u);
  EXPECT_EQ(captures[1]->height, 200u);
  EXPECT_EQ(surface_size(status).width, 480u);
}

// The wheel event names the second window, so process_ui_event returns false for the first
// renderer and true for the second, and only the second context's MouseWheel moves.
TEST(UiWindowRenderer, EventsReachOnlyTheirWindowsContext) {
  CORVINA_REQUIRE_XVFB(display);
  CORVINA_REQUIRE_GPU_SESSION(session);
  test::WindowPtr first_window = session.make_window(320, 240, "first");
  test::WindowPtr second_window = session.make_window(320, 240, "second");
  Result<UiWindowRenderer> first = create_ui_window_renderer(session.instance(), first_window.get(), "first");
  Result<UiWindowRenderer> second = create_ui_window_renderer(session.instance(), second_window.get(), "second");
  ASSERT_TRUE(first.ok() && second.ok());

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SDL_GetWindowID(second_window.get());
  wheel.wheel.y = 1;
  EXPECT_FALSE(process_ui_event(first.value(), wheel));
  EXPECT_TRUE(process_ui_event(second.value(), wheel));
  ImGui::SetCurrentContext(ui_context(first.value()));
  EXPECT_EQ(ImGui::GetIO().MouseWheel, 0.0f);
  ImGui::SetCurrentContext(ui_context(second.value()));
  EXPECT_GT(ImGui::GetIO().MouseWheel, 0.0f);
  // Leaves no context current for the tests that follow.
  ImGui::SetCurrentContext(nullptr);
}

}  // namespace
}  // namespace corvina
