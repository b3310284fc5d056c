/*
 * Implements the shared renderer accessors on a RendererParts pair. Most functions test the target
 * pointer and give a neutral answer when a renderer was never created: false, a zero size, no
 * capture, zero counts, or an error. ui_context tests the layer pointer instead.
 */
#include "gpu/renderer_access.h"

#include <utility>

#include "base/text_format.h"
#include "gpu/present_target.h"
#include "gpu/ui_images.h"
#include "gpu/ui_layer.h"

namespace corvina::renderer_access {

bool process_ui_event(RendererParts parts, const SDL_Event& event) {
  return parts.target ? process_ui_layer_event(*parts.ui, parts.target->window, event) : false;
}

ImGuiContext* ui_context(RendererParts parts) {
  return parts.ui ? parts.ui->context : nullptr;
}

SurfaceSize surface_size(RendererParts parts) {
  if (!parts.target) {
    return {};
  }
  return {parts.target->extent.width, parts.target->extent.height};
}

void request_frame_capture(RendererParts parts) {
  if (parts.target) {
    parts.target->capture_requested = true;
  }
}

std::optional<FrameCapture> take_frame_capture(RendererParts parts) {
  if (!parts.target) {
    return std::nullopt;
  }
  // std::exchange empties the slot as it returns the capture, so each capture is handed out once;
  // a second call before the next capture yields nullopt.
  return std::exchange(parts.target->capture, std::nullopt);
}

Result<ImTextureID> upload_ui_texture(RendererParts parts, int width, int height,
                                      std::span<const uint8_t> rgba) {
  if (!parts.target) {
    return make_error("The renderer is not set up");
  }
  // Checked before the casts to uint32_t, where a negative side would wrap to a huge size (-1
  // becomes 4294967295).
  if (width <= 0 || height <= 0) {
    return make_error(format("Bad user-interface image size {} x {}", width, height));
  }
  return upload_ui_image(parts.ui->images, *parts.target, static_cast<uint32_t>(width),
                         static_cast<uint32_t>(height), rgba);
}

void release_ui_texture(RendererParts parts, ImTextureID texture) {
  if (parts.target) {
    release_ui_image(parts.ui->images, *parts.target, texture);
  }
}

uint64_t presented_frame_count(RendererParts parts) {
  return parts.target ? parts.target->presented : 0;
}

uint64_t swapchain_build_count(RendererParts parts) {
  return parts.target ? parts.target->builds : 0;
}

}  // namespace corvina::renderer_access
