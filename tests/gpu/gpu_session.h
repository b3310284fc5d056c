// What every window test of the GPU renderer needs on top of its private
// Xvfb display: SDL's video subsystem on that display and the process's
// Vulkan instance with validation on. Any validation message seen while the
// session lives fails the test, with the messages in the failure text.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/frame_capture.h"
#include "gpu/gpu_instance.h"

namespace corvina::test {

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

class GpuSession {
 public:
  GpuSession();
  GpuSession(const GpuSession&) = delete;
  GpuSession& operator=(const GpuSession&) = delete;
  ~GpuSession();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const GpuInstance& instance() const { return instance_; }

  // A shown window made for Vulkan, resizable.
  WindowPtr make_window(int width, int height, const char* title) const;

 private:
  std::string error_;
  bool sdl_started_ = false;
  GpuInstance instance_;
};

// Pumps SDL events for a moment so the X server has mapped and sized the
// windows (resizes from outside arrive this way too).
void pump_events(int milliseconds = 50);

// The pixel at (x, y) of a capture as 0xRRGGBB.
uint32_t capture_rgb(const FrameCapture& capture, uint32_t x, uint32_t y);

// Writes a capture as a binary PPM when CORVINA_GPU_TEST_DUMP names a folder
// (for looking at the pictures: `convert x.ppm x.png`); otherwise nothing.
void dump_capture(const FrameCapture& capture, const std::string& name);

// Likewise a screenshot of the whole X screen (xwd + ImageMagick), PNG.
void dump_screen(const std::string& name);

}  // namespace corvina::test

// Starts the session as `var`; fails the test when it cannot start.
#define CORVINA_REQUIRE_GPU_SESSION(var)                        \
  ::corvina::test::GpuSession var;                              \
  ASSERT_TRUE(var.ok()) << "GPU session: " << var.error()
