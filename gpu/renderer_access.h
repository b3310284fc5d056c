// The accessors both renderers share. Each keeps its presentation target and
// its user-interface layer in a private record (`gpu`, empty until created),
// so one template serves the frame renderer and the UI window renderer alike.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <imgui.h>

#include "base/result.h"
#include "base/text_format.h"
#include "gpu/frame_capture.h"
#include "gpu/frame_renderer.h"
#include "gpu/present_target.h"
#include "gpu/ui_images.h"
#include "gpu/ui_layer.h"

namespace corvina::renderer_access {

template <class Gpu>
bool process_ui_event(Gpu* gpu, const SDL_Event& event) {
  return gpu ? process_ui_layer_event(gpu->ui, gpu->target.window, event) : false;
}

template <class Gpu>
ImGuiContext* ui_context(const Gpu* gpu) {
  return gpu ? gpu->ui.context : nullptr;
}

template <class Gpu>
SurfaceSize surface_size(const Gpu* gpu) {
  if (!gpu) {
    return {};
  }
  return {gpu->target.extent.width, gpu->target.extent.height};
}

template <class Gpu>
void request_frame_capture(Gpu* gpu) {
  if (gpu) {
    gpu->target.capture_requested = true;
  }
}

template <class Gpu>
std::optional<FrameCapture> take_frame_capture(Gpu* gpu) {
  if (!gpu) {
    return std::nullopt;
  }
  return std::exchange(gpu->target.capture, std::nullopt);
}

template <class Gpu>
Result<ImTextureID> upload_ui_texture(Gpu* gpu, int width, int height,
                                      std::span<const uint8_t> rgba) {
  if (!gpu) {
    return make_error("The renderer is not set up");
  }
  if (width <= 0 || height <= 0) {
    return make_error(format("Bad user-interface image size {} x {}", width, height));
  }
  return upload_ui_image(gpu->ui.images, gpu->target, static_cast<uint32_t>(width),
                         static_cast<uint32_t>(height), rgba);
}

template <class Gpu>
void release_ui_texture(Gpu* gpu, ImTextureID texture) {
  if (gpu) {
    release_ui_image(gpu->ui.images, gpu->target, texture);
  }
}

template <class Gpu>
uint64_t presented_frame_count(const Gpu* gpu) {
  return gpu ? gpu->target.presented : 0;
}

template <class Gpu>
uint64_t swapchain_build_count(const Gpu* gpu) {
  return gpu ? gpu->target.builds : 0;
}

}  // namespace corvina::renderer_access
