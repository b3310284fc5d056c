/*
 * Implements the GPU test session and its helpers. The constructor forces SDL's X11 driver, drains
 * the log, starts SDL video and creates a Vulkan instance with validation on; a failure at either
 * step is kept as the error text and ends construction, and CORVINA_REQUIRE_GPU_SESSION turns that
 * into a failed assertion. The destructor fails the test when any validation message was counted,
 * then releases the instance before calling SDL_Quit, which it calls only if SDL had started. The
 * free functions pump events, read capture pixels and write optional image dumps.
 */
#include "gpu_session.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/applog.h"
#include <fstream>

namespace corvina::test {

GpuSession::GpuSession() {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  (void)take_log_messages();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("SDL_Init: ") + SDL_GetError();
    return;
  }
  sdl_started_ = true;
  GpuInstanceOptions options;
  options.validation = true;
  Result<GpuInstance> created = create_gpu_instance(options);
  if (!created) {
    error_ = created.error().message;
    return;
  }
  instance_ = std::move(created).value();
}

GpuSession::~GpuSession() {
  const uint64_t messages = instance_.validation_message_count();
  if (messages > 0) {
    std::string text;
    for (const std::string& line : take_log_messages()) {
      // rfind with position 0 can only match at the start, so only lines that begin with the
      // validation prefix are kept.
      if (line.rfind(VULKAN_VALIDATION_LOG_PREFIX, 0) == 0) {
        text += line + "\n";
      }
    }
    ADD_FAILURE() << messages << " Vulkan validation message(s):\n" << text;
  }
  // The instance is released while SDL's video subsystem is still running.
  instance_ = GpuInstance();
  if (sdl_started_) {
    SDL_Quit();
  }
}

WindowPtr GpuSession::make_window(int width, int height, const char* title) const {
  return WindowPtr(SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    width, height, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE));
}

void pump_events(int milliseconds) {
  const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
  SDL_Event event;
  while (SDL_GetTicks() < end) {
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_Delay(5);
  }
}

// Pixels are 4 bytes in rows of capture.width, and alpha is dropped; at (2, 1) in an 800-wide
// capture the offset is (800 + 2) * 4 = 3208.
uint32_t capture_rgb(const FrameCapture& capture, uint32_t x, uint32_t y) {
  const size_t offset = (size_t{y} * capture.width + x) * 4;
  return (uint32_t{capture.rgba[offset]} << 16) | (uint32_t{capture.rgba[offset + 1]} << 8) |
         capture.rgba[offset + 2];
}

void dump_capture(const FrameCapture& capture, const std::string& name) {
  const char* folder = std::getenv("CORVINA_GPU_TEST_DUMP");
  if (folder == nullptr || folder[0] == '\0') {
    return;
  }
  std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << capture.width << " " << capture.height << "\n255\n";
  // Copies the first three bytes of each RGBA pixel, so the PPM body is plain RGB.
  for (size_t i = 0; i + 3 < capture.rgba.size(); i += 4) {
    out.write(reinterpret_cast<const char*>(&capture.rgba[i]), 3);
  }
}

void dump_screen(const std::string& name) {
  const char* folder = std::getenv("CORVINA_GPU_TEST_DUMP");
  if (folder == nullptr || folder[0] == '\0') {
    return;
  }
  const std::string command = "xwd -root -silent | convert xwd:- '" + std::string(folder) + "/" +
                              name + ".png'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "screenshot failed: " << command;
  }
}

}  // namespace corvina::test
