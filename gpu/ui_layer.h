// One window's own Dear ImGui context with the SDL2 and Vulkan back ends of
// Debian's libimgui (1.86). Several contexts live in one process, one per
// window, so every call here makes its context current first and puts the
// previously current one back afterwards.
#pragma once

#include <optional>

#include <SDL.h>
#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/present_target.h"
#include "gpu/ui_callback.h"
#include "gpu/ui_images.h"
#include "gpu/ui_pointer.h"
#include "gpu/vk_handle.h"

struct ImDrawData;

namespace corvina {

struct UiLayer {
  UiLayer() = default;
  UiLayer(const UiLayer&) = delete;
  UiLayer& operator=(const UiLayer&) = delete;
  // Shuts the back ends down and destroys the context (the device must be
  // idle and still alive).
  ~UiLayer();

  UniqueDescriptorPool descriptor_pool;
  UiImages images;
  ImGuiContext* context = nullptr;
  SDL_Window* window = nullptr;  // the window this context draws in
  UiPointerButtons pointer;      // this window's own mouse buttons
  bool sdl_backend = false;
  bool vulkan_backend = false;
  // The device's largest drawing target: the context's display is cut to it
  // (see run_ui_frame).
  VkExtent2D display_limit{};
};

// `render_pass` is any pass compatible with the ones the UI is drawn in.
Result<void> create_ui_layer(UiLayer& layer, PresentTarget& target, VkRenderPass render_pass,
                             const UiFontSetup& fonts);

// Runs one ImGui frame: new frame, the callable, render. The draw data stays
// valid until the next frame of this context. A window larger than the
// device draws into gets a display cut to display_limit, so the back end's
// viewport and scissors stay within the device's limits.
ImDrawData* run_ui_frame(UiLayer& layer, const UiCallback& ui);

// Records the draw data into a render pass that is being recorded (user
// images included).
void draw_ui(UiLayer& layer, ImDrawData* draw_data, VkCommandBuffer commands);

// Hands an event to ImGui when it belongs to `window` or to no window; the
// window's mouse buttons are kept from its own press and release events.
bool process_ui_layer_event(UiLayer& layer, SDL_Window* window, const SDL_Event& event);

// The window an event is about, when it names one.
std::optional<Uint32> event_window_id(const SDL_Event& event);

}  // namespace corvina
