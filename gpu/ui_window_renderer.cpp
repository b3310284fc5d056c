/*
 * Builds a UI-only window's present target and ImGui layer inside one heap object. Each frame
 * waits for the frame slot, runs the ImGui frame, acquires an image, records the UI into the
 * target's clear pass and presents it. A renderer whose gpu is null, whether default-made or moved
 * from, makes resize and render do nothing.
 */
#include "gpu/ui_window_renderer.h"

#include <utility>

#include <imgui.h>

#include "base/text_format.h"
#include "gpu/present_target.h"
#include "gpu/ui_layer.h"

namespace corvina {

// The body waits for the GPU before any member goes. Members are then destroyed in reverse order,
// ui before target, so the target is still alive while the UI layer is torn down.
struct UiWindowRendererGpu {
  ~UiWindowRendererGpu() { wait_for_gpu_idle(target); }

  PresentTarget target;
  UiLayer ui;
};

// Defined here, where UiWindowRendererGpu is complete, because unique_ptr's destructor and move
// assignment need the full type.
UiWindowRenderer::UiWindowRenderer() = default;
UiWindowRenderer::UiWindowRenderer(UiWindowRenderer&&) noexcept = default;
UiWindowRenderer& UiWindowRenderer::operator=(UiWindowRenderer&&) noexcept = default;
UiWindowRenderer::~UiWindowRenderer() = default;

Result<UiWindowRenderer> create_ui_window_renderer(const GpuInstance& instance,
                                                   SDL_Window* window,
                                                   const std::string& label,
                                                   const UiFontSetup& fonts) {
  UiWindowRenderer renderer;
  // The target and layer live on the heap, so their addresses stay fixed when the renderer is
  // returned by move. On an error, the partly built object is destroyed with the renderer, after
  // its destructor's GPU wait.
  renderer.gpu = std::make_unique<UiWindowRendererGpu>();
  UiWindowRendererGpu& gpu = *renderer.gpu;
  const PresentTargetNames names{label, "ui window pass", nullptr, "ui window encoder"};
  Result<void> target =
      create_present_target(gpu.target, instance, window, PowerPreference::low_power, names);
  if (!target) {
    return target.error();
  }
  // The UI pipeline is made for the target's clear pass, the pass it is later drawn in.
  Result<void> ui = create_ui_layer(gpu.ui, gpu.target, gpu.target.clear_pass.get(), fonts);
  if (!ui) {
    return ui.error();
  }
  return renderer;
}

void resize_ui_window_renderer(UiWindowRenderer& renderer) {
  if (renderer.gpu) {
    rebuild_swapchain(renderer.gpu->target);
  }
}

void render_ui_window(UiWindowRenderer& renderer, const UiCallback& ui) {
  if (!renderer.gpu) {
    return;
  }
  UiWindowRendererGpu& gpu = *renderer.gpu;
  PresentTarget& target = gpu.target;
  // The UI frame runs before the image is acquired; the back end rewrites
  // its vertex buffers only while recording, after this slot's fence.
  wait_for_frame_slot(target);
  ImDrawData* draw_data = run_ui_frame(gpu.ui, ui);
  const std::optional<AcquiredFrame> frame = acquire_frame(target);
  if (!frame) {
    return;  // this frame's output is dropped
  }
  begin_frame_pass(target, *frame, true);
  draw_ui(gpu.ui, draw_data, frame->commands);
  vkCmdEndRenderPass(frame->commands);
  submit_and_present(target, *frame);
}

RendererParts renderer_parts(const UiWindowRenderer& renderer) {
  return parts_of(renderer.gpu.get());
}

}  // namespace corvina
