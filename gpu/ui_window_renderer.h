// The renderer of a window that shows nothing but user interface (the status
// window and the debugger console window): its own surface, device, queue,
// swapchain and ImGui context; each frame runs one ImGui frame with a
// callable and presents it on a black background.
//
// Use from the main thread only. The window and the GpuInstance must outlive
// the renderer.
#pragma once

#include <memory>
#include <string>

#include <SDL.h>

#include "base/result.h"
#include "gpu/gpu_instance.h"
#include "gpu/renderer_access.h"
#include "gpu/ui_callback.h"

namespace corvina {

struct UiWindowRendererGpu;  // Vulkan objects and ImGui context; gpu/ui_window_renderer.cpp

struct UiWindowRenderer {
  UiWindowRenderer();
  UiWindowRenderer(UiWindowRenderer&&) noexcept;
  UiWindowRenderer& operator=(UiWindowRenderer&&) noexcept;
  UiWindowRenderer(const UiWindowRenderer&) = delete;
  UiWindowRenderer& operator=(const UiWindowRenderer&) = delete;
  ~UiWindowRenderer();

  std::unique_ptr<UiWindowRendererGpu> gpu;
};

// `label` names the device ("corvina status panel device", "corvina console
// window device"); it becomes the Vulkan debug name of the device.
Result<UiWindowRenderer> create_ui_window_renderer(const GpuInstance& instance,
                                                   SDL_Window* window,
                                                   const std::string& label,
                                                   const UiFontSetup& fonts = {});

// Follows the window's drawable size; call on every size change.
void resize_ui_window_renderer(UiWindowRenderer& renderer);

// Runs one ImGui frame with `ui` and presents it. The ImGui frame runs before
// the swapchain image is acquired; when acquisition fails the frame's output
// is dropped and the swapchain rebuilt for the next frame.
void render_ui_window(UiWindowRenderer& renderer, const UiCallback& ui);

// As for the frame renderer (gpu/renderer_access.h).
RendererParts renderer_parts(const UiWindowRenderer& renderer);

}  // namespace corvina
