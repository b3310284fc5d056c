// A window's drawing target: its surface, its own device and queue, the
// swapchain with a framebuffer per image, the render passes that draw into
// it, and two frames in flight (command buffer, fence and acquire semaphore
// each; a render-done semaphore per swapchain image).
//
// Swapchain rules: FIFO presentation, the first non-sRGB format, max(2,
// minImageCount) images, the surface's extent (or the drawable size where
// the surface leaves it open) clamped to the surface's and the device's
// limits (gpu/extent_limits.h). It is rebuilt on a size change, when acquire
// or present reports the swapchain out of date or suboptimal, and when
// acquisition fails; a 0 x 0 surface has no swapchain and draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/frame_capture.h"
#include "gpu/gpu_device.h"
#include "gpu/gpu_instance.h"
#include "gpu/vk_buffer.h"
#include "gpu/vk_handle.h"

namespace corvina {

inline constexpr uint32_t FRAMES_IN_FLIGHT = 2;

struct FrameSlot {
  VkCommandBuffer commands = VK_NULL_HANDLE;  // freed with the command pool
  UniqueFence in_flight;
  UniqueSemaphore image_acquired;
};

struct PresentTargetNames {
  std::string device;       // device and queue
  const char* clear_pass;   // render pass that clears, then draws
  const char* load_pass;    // render pass that draws over the contents; nullptr: none
  const char* encoder;      // the frames' command buffers
};

struct PresentTarget {
  PresentTarget() = default;
  PresentTarget(const PresentTarget&) = delete;
  PresentTarget& operator=(const PresentTarget&) = delete;
  // Waits for the GPU before any member goes.
  ~PresentTarget();

  SDL_Window* window = nullptr;
  UniqueSurface surface;
  GpuDevice gpu;
  VkSurfaceFormatKHR format{};
  UniqueRenderPass clear_pass;
  UniqueRenderPass load_pass;
  UniqueCommandPool command_pool;
  std::array<FrameSlot, FRAMES_IN_FLIGHT> slots;
  std::vector<UniqueSemaphore> render_done;  // grown to the image count, never shrunk
  UniqueSwapchain swapchain;
  std::vector<VkImage> images;
  std::vector<UniqueImageView> views;
  std::vector<UniqueFramebuffer> framebuffers;
  VkExtent2D extent{1, 1};   // the swapchain's size; 1 x 1 while there is none
  uint32_t image_count = 0;  // what the swapchain was asked for
  bool can_read_back = false;
  bool rebuild_needed = false;
  bool last_rebuild_failed = false;
  uint32_t slot = 0;
  uint64_t presented = 0;
  uint64_t builds = 0;
  std::string encoder_name;

  bool capture_requested = false;
  std::optional<FrameCapture> capture;
  GpuBuffer capture_buffer;
};

// Builds everything in place (the target is never moved afterwards).
Result<void> create_present_target(PresentTarget& target, const GpuInstance& instance,
                                   SDL_Window* window, PowerPreference preference,
                                   const PresentTargetNames& names);

// Rebuilds the swapchain for the window's current size (the frame skip after
// a failed acquisition and every resize come here).
void rebuild_swapchain(PresentTarget& target);

// Waits until the current slot's previous frame has finished on the GPU, so
// its buffers may be rewritten.
void wait_for_frame_slot(PresentTarget& target);

struct AcquiredFrame {
  uint32_t image = 0;
  VkCommandBuffer commands = VK_NULL_HANDLE;  // begun, ready for recording
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkExtent2D extent{};
};

// Acquires the next swapchain image and begins the slot's command buffer.
// Empty when nothing can be drawn this frame (no swapchain, or acquisition
// failed: the swapchain has then been rebuilt).
std::optional<AcquiredFrame> acquire_frame(PresentTarget& target);

// Ends the command buffer (adding the read-back copy when one is asked for),
// submits it, presents and moves to the next slot.
void submit_and_present(PresentTarget& target, const AcquiredFrame& frame);

// Begins the render pass into the acquired image: the clear pass (black,
// opaque) or, with clear false, the load pass that draws over what the
// clear pass left.
void begin_frame_pass(const PresentTarget& target, const AcquiredFrame& frame, bool clear);

// Waits until the GPU has finished all the target's work; nothing when the
// target has no device yet. Owners call it before releasing objects the
// GPU may still use.
void wait_for_gpu_idle(const PresentTarget& target);

// Records commands into a fresh command buffer, runs them and waits for them
// (creation-time uploads only).
Result<void> run_one_time_commands(PresentTarget& target,
                                   const std::function<void(VkCommandBuffer)>& record);

// The window's drawable size in pixels, as SDL reports it (may be 0 x 0).
VkExtent2D drawable_size(SDL_Window* window);

}  // namespace corvina
