#include "gpu/frame_renderer.h"

namespace corvina {

struct FrameRendererGpu {};

FrameRenderer::FrameRenderer() = default;
FrameRenderer::FrameRenderer(FrameRenderer&&) noexcept = default;
FrameRenderer& FrameRenderer::operator=(FrameRenderer&&) noexcept = default;
FrameRenderer::~FrameRenderer() = default;

Result<FrameRenderer> create_frame_renderer(const GpuInstance&, SDL_Window*, uint32_t, uint32_t,
                                            const UiFontSetup&) {
  return make_error("The frame renderer is not built yet");
}
void set_crt_settings(FrameRenderer& renderer, const CrtSettings& settings) {
  renderer.crt_settings = settings;
}
void resize_frame_renderer(FrameRenderer&) {}
void render_main_window(FrameRenderer&, std::span<const uint8_t>, const UiCallback&) {}
bool process_ui_event(FrameRenderer&, const SDL_Event&) { return false; }
ImGuiContext* ui_context(const FrameRenderer&) { return nullptr; }
SurfaceSize surface_size(const FrameRenderer&) { return {}; }
void request_frame_capture(FrameRenderer&) {}
std::optional<FrameCapture> take_frame_capture(FrameRenderer&) { return std::nullopt; }
uint64_t presented_frame_count(const FrameRenderer&) { return 0; }
uint64_t swapchain_build_count(const FrameRenderer&) { return 0; }

}  // namespace corvina
