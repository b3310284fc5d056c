// The accessors both renderers share, written once. Each renderer keeps its
// presentation target and its user-interface layer in a private record
// (`gpu`, empty until created) and hands out pointers to the two through
// renderer_parts; the accessors below work on those, so one definition
// serves the frame renderer and the UI window renderer alike.
#pragma once

#include <SDL.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

#include <imgui.h>

#include "base/result.h"
#include "gpu/frame_capture.h"

namespace corvina {

struct PresentTarget;  // gpu/present_target.h
struct UiLayer;        // gpu/ui_layer.h

// A renderer's target and user-interface layer; both null until it is created.
struct RendererParts {
  PresentTarget* target = nullptr;
  UiLayer* ui = nullptr;
};

// The swapchain's current size in pixels (each side at least 1).
struct SurfaceSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// What renderer_parts returns for a renderer's private record (`gpu`), which
// holds both as `target` and `ui`; instantiated where the record is complete.
template <class Gpu>
RendererParts parts_of(Gpu* gpu) {
  if (!gpu) {
    return {};
  }
  return {&gpu->target, &gpu->ui};
}

namespace renderer_access {

bool process_ui_event(RendererParts parts, const SDL_Event& event);
ImGuiContext* ui_context(RendererParts parts);
SurfaceSize surface_size(RendererParts parts);
void request_frame_capture(RendererParts parts);
std::optional<FrameCapture> take_frame_capture(RendererParts parts);
Result<ImTextureID> upload_ui_texture(RendererParts parts, int width, int height,
                                      std::span<const uint8_t> rgba);
void release_ui_texture(RendererParts parts, ImTextureID texture);
uint64_t presented_frame_count(RendererParts parts);
uint64_t swapchain_build_count(RendererParts parts);

}  // namespace renderer_access

// A renderer whose header declares renderer_parts for it.
template <class Renderer>
concept SharedAccessRenderer = requires(const Renderer& renderer) {
  { renderer_parts(renderer) } -> std::same_as<RendererParts>;
};

// Hands one SDL event to the renderer's ImGui context (making it current).
// Route by window: pass only events of this renderer's window (the SDL
// back end does not filter). Returns whether ImGui used the event.
template <SharedAccessRenderer Renderer>
bool process_ui_event(Renderer& renderer, const SDL_Event& event) {
  return renderer_access::process_ui_event(renderer_parts(renderer), event);
}

// The renderer's own ImGui context (for io.WantCaptureKeyboard and the like;
// make it current before using ImGui calls on it).
template <SharedAccessRenderer Renderer>
ImGuiContext* ui_context(const Renderer& renderer) {
  return renderer_access::ui_context(renderer_parts(renderer));
}

template <SharedAccessRenderer Renderer>
SurfaceSize surface_size(const Renderer& renderer) {
  return renderer_access::surface_size(renderer_parts(renderer));
}

// Asks for the next presented frame to be read back (the renderer then waits
// for that frame to finish on the GPU); take_frame_capture returns it once.
template <SharedAccessRenderer Renderer>
void request_frame_capture(Renderer& renderer) {
  renderer_access::request_frame_capture(renderer_parts(renderer));
}

template <SharedAccessRenderer Renderer>
std::optional<FrameCapture> take_frame_capture(Renderer& renderer) {
  return renderer_access::take_frame_capture(renderer_parts(renderer));
}

// Uploads an RGBA image (width x height x 4 bytes, rows top to bottom) to
// the renderer's device and returns the id to pass to ImGui::Image inside a
// UiCallback of this renderer. The renderer owns the image: it lives until
// release_ui_texture or the renderer goes. At most 64 at a time.
template <SharedAccessRenderer Renderer>
Result<ImTextureID> upload_ui_texture(Renderer& renderer, int width, int height,
                                      std::span<const uint8_t> rgba) {
  return renderer_access::upload_ui_texture(renderer_parts(renderer), width, height, rgba);
}

template <SharedAccessRenderer Renderer>
void release_ui_texture(Renderer& renderer, ImTextureID texture) {
  renderer_access::release_ui_texture(renderer_parts(renderer), texture);
}

// How many frames have been presented, and how many times the swapchain has
// been built (1 after creation); for tests of the recreation paths.
template <SharedAccessRenderer Renderer>
uint64_t presented_frame_count(const Renderer& renderer) {
  return renderer_access::presented_frame_count(renderer_parts(renderer));
}

template <SharedAccessRenderer Renderer>
uint64_t swapchain_build_count(const Renderer& renderer) {
  return renderer_access::swapchain_build_count(renderer_parts(renderer));
}

}  // namespace corvina
