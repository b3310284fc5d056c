// The main window's renderer: uploads the emulated 800 x 600 RGB picture into
// a texture every frame and draws it letterboxed with the frame shader (the
// texture unchanged, nearest sampling) or the CRT shader (scanlines, bloom,
// phosphor mask), then, when given a user-interface callable, paints the
// ImGui overlay over it and presents.
//
// Vulkan objects: a surface on the window, its own device, queue and
// swapchain (FIFO, first non-sRGB format, max(2, minImageCount) images, two
// frames in flight), one frame texture, one persistently mapped staging buffer
// per frame in flight, both pipelines, and its own ImGui context. The
// swapchain follows the window's drawable size; a 0 x 0 drawable keeps a
// 1 x 1 swapchain and draws nothing visible. Every swapchain, image and
// framebuffer stays within the surface's and the device's limits: a window
// larger than the GPU draws into is drawn into the part it can cover, or,
// where the surface takes only the window's own size (X11), has its frames
// skipped (gpu/extent_limits.h).
//
// Use from the main thread only. The window and the GpuInstance must outlive
// the renderer (it keeps a plain pointer to the window).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <SDL.h>

#include "base/result.h"
#include "gpu/crt_params.h"
#include "gpu/gpu_instance.h"
#include "gpu/renderer_access.h"
#include "gpu/ui_callback.h"

namespace corvina {

struct FrameRendererGpu;  // Vulkan objects and ImGui context; gpu/frame_renderer.cpp

struct FrameRenderer {
  FrameRenderer();
  FrameRenderer(FrameRenderer&&) noexcept;
  FrameRenderer& operator=(FrameRenderer&&) noexcept;
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;
  ~FrameRenderer();

  // Draw with the CRT shader instead of the frame shader. The caller reads
  // and writes it; a change made inside the UI callable shows from the next
  // frame on.
  bool crt_enabled = false;
  // The settings last given to set_crt_settings (read them; change them only
  // through set_crt_settings, which also rewrites the uniform block).
  CrtSettings crt_settings;
  uint32_t frame_width = 0;
  uint32_t frame_height = 0;

  std::unique_ptr<FrameRendererGpu> gpu;
};

// Builds everything for `window` (made with SDL_WINDOW_VULKAN) and a picture
// of frame_width x frame_height pixels. `fonts`, when given, adds fonts to
// the renderer's ImGui context before its atlas is uploaded. The error text
// says which step failed.
Result<FrameRenderer> create_frame_renderer(const GpuInstance& instance, SDL_Window* window,
                                            uint32_t frame_width, uint32_t frame_height,
                                            const UiFontSetup& fonts = {});

// Stores the settings and rewrites the whole uniform block; takes effect in
// the next submitted frame. No value is clamped.
void set_crt_settings(FrameRenderer& renderer, const CrtSettings& settings);

// Follows the window's drawable size; call on every size change.
void resize_frame_renderer(FrameRenderer& renderer);

// Draws and presents one frame. `rgb` is R, G, B per pixel, rows top to
// bottom (the FrameBuffer); only its whole pixels up to the frame size are
// used, the rest of the texture keeps the previous frame. `ui`, when not
// empty, runs one ImGui frame on the renderer's context and paints it over
// the picture. When the swapchain cannot be acquired the frame is dropped
// silently and the swapchain rebuilt for the next one.
void render_main_window(FrameRenderer& renderer, std::span<const uint8_t> rgb,
                        const UiCallback& ui = {});

// The target and user-interface layer the shared accessors reach
// (gpu/renderer_access.h: process_ui_event, ui_context, surface_size, frame
// capture, user-interface textures and the frame and build counts).
RendererParts renderer_parts(const FrameRenderer& renderer);

}  // namespace corvina
