#include "gpu/ui_window_renderer.h"

namespace corvina {

struct UiWindowRendererGpu {};

UiWindowRenderer::UiWindowRenderer() = default;
UiWindowRenderer::UiWindowRenderer(UiWindowRenderer&&) noexcept = default;
UiWindowRenderer& UiWindowRenderer::operator=(UiWindowRenderer&&) noexcept = default;
UiWindowRenderer::~UiWindowRenderer() = default;

Result<UiWindowRenderer> create_ui_window_renderer(const GpuInstance&, SDL_Window*,
                                                   const std::string&, const UiFontSetup&) {
  return make_error("The user-interface window renderer is not built yet");
}
void resize_ui_window_renderer(UiWindowRenderer&) {}
void render_ui_window(UiWindowRenderer&, const UiCallback&) {}
bool process_ui_event(UiWindowRenderer&, const SDL_Event&) { return false; }
ImGuiContext* ui_context(const UiWindowRenderer&) { return nullptr; }
SurfaceSize surface_size(const UiWindowRenderer&) { return {}; }
void request_frame_capture(UiWindowRenderer&) {}
std::optional<FrameCapture> take_frame_capture(UiWindowRenderer&) { return std::nullopt; }
uint64_t presented_frame_count(const UiWindowRenderer&) { return 0; }
uint64_t swapchain_build_count(const UiWindowRenderer&) { return 0; }

}  // namespace corvina
