#include "gpu/ui_layer.h"

#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_vulkan.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "base/applog.h"
#include "base/text_format.h"
#include "gpu/vk_descriptors.h"

namespace corvina {

namespace {

// Makes a context current for one scope and restores the previous one.
class ScopedContext {
 public:
  explicit ScopedContext(ImGuiContext* context)
      : ScopedContext(context, ImGui::GetCurrentContext()) {}
  ScopedContext(ImGuiContext* context, ImGuiContext* restore) : previous_(restore) {
    ImGui::SetCurrentContext(context);
  }
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
  ~ScopedContext() { ImGui::SetCurrentContext(previous_); }

 private:
  ImGuiContext* previous_;
};

void check_backend_result(VkResult result) {
  if (result < 0) {
    log_message(format("ImGui Vulkan back end: {}", vk_result_text(result)));
  }
}

// The SDL back end sizes the display after the window; the Vulkan back end
// sets its viewport to the display in pixels, which must not exceed the
// device's viewport limit.
void clamp_display_size(ImGuiIO& io, VkExtent2D limit) {
  const ImVec2 scale = io.DisplayFramebufferScale;
  if (limit.width > 0 && scale.x > 0.0f) {
    io.DisplaySize.x = std::min(io.DisplaySize.x, std::floor(static_cast<float>(limit.width) / scale.x));
  }
  if (limit.height > 0 && scale.y > 0.0f) {
    io.DisplaySize.y = std::min(io.DisplaySize.y, std::floor(static_cast<float>(limit.height) / scale.y));
  }
}

}  // namespace

UiLayer::~UiLayer() {
  if (context == nullptr) {
    return;
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  if (vulkan_backend) {
    ImGui_ImplVulkan_Shutdown();
  }
  if (sdl_backend) {
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous == context ? nullptr : previous);
}

Result<void> create_ui_layer(UiLayer& layer, PresentTarget& target, VkRenderPass render_pass,
                             const UiFontSetup& fonts) {
  const VkDevice device = target.gpu.handle();
  // The 1.86 back end needs one combined image sampler (the font atlas).
  Result<UniqueDescriptorPool> pool = create_image_sampler_pool(target.gpu, 4, "UI descriptor pool");
  if (!pool) {
    return pool.error();
  }
  layer.descriptor_pool = std::move(pool).value();

  ImGuiContext* previous = ImGui::GetCurrentContext();
  layer.context = ImGui::CreateContext();
  ScopedContext scope(layer.context, previous);

  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the working directory
  io.LogFilename = nullptr;
  // The program sets the cursor itself (ImGui::GetMouseCursor of the context
  // under the pointer): SDL has one cursor for all windows, and without this
  // each context's back end would set its shape and call SDL_ShowCursor in
  // every frame, wherever the pointer is.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;

  if (!ImGui_ImplSDL2_InitForVulkan(target.window)) {
    return make_error("Can't start the ImGui SDL back end");
  }
  layer.sdl_backend = true;
  layer.window = target.window;

  ImGui_ImplVulkan_InitInfo info{};
  info.Instance = target.gpu.instance;
  info.PhysicalDevice = target.gpu.physical;
  info.Device = device;
  info.QueueFamily = target.gpu.queue_family;
  info.Queue = target.gpu.queue;
  info.PipelineCache = VK_NULL_HANDLE;
  info.DescriptorPool = layer.descriptor_pool.get();
  info.Subpass = 0;
  // The back end's vertex-buffer ring must match our frames in flight, not
  // the swapchain's image count.
  info.MinImageCount = FRAMES_IN_FLIGHT;
  info.ImageCount = FRAMES_IN_FLIGHT;
  info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
  info.Allocator = nullptr;
  info.CheckVkResultFn = check_backend_result;
  if (!ImGui_ImplVulkan_Init(&info, render_pass)) {
    return make_error("Can't start the ImGui Vulkan back end");
  }
  layer.vulkan_backend = true;
  layer.display_limit = target.gpu.render_limit;

  Result<void> images = create_ui_images(layer.images, target.gpu, render_pass);
  if (!images) {
    return images.error();
  }

  if (fonts) {
    fonts(io);
  }
  Result<void> uploaded = run_one_time_commands(target, [](VkCommandBuffer commands) {
    ImGui_ImplVulkan_CreateFontsTexture(commands);
  });
  ImGui_ImplVulkan_DestroyFontUploadObjects();
  if (!uploaded) {
    return uploaded.error();
  }
  return {};
}

ImDrawData* run_ui_frame(UiLayer& layer, const UiCallback& ui) {
  ScopedContext scope(layer.context);
  ImGui_ImplVulkan_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  const bool has_mouse = SDL_GetMouseFocus() == layer.window;
  if (has_mouse) {
    // SDL's own position in the window, from the pointer events it was
    // sent: the back end takes the global position minus the window's
    // origin, and SDL's idea of that origin goes stale when another client
    // moves the window (no window manager), which put every click beside
    // its target.
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  }
  apply_pointer_buttons(layer.pointer, ImGui::GetIO(), has_mouse);
  clamp_display_size(ImGui::GetIO(), layer.display_limit);
  ImGui::NewFrame();
  if (ui) {
    ui(layer.context);
  }
  ImGui::Render();
  return ImGui::GetDrawData();
}

void draw_ui(UiLayer& layer, ImDrawData* draw_data, VkCommandBuffer commands) {
  ScopedContext scope(layer.context);
  route_ui_images(layer.images, draw_data, commands);
  ImGui_ImplVulkan_RenderDrawData(draw_data, commands);
}

std::optional<Uint32> event_window_id(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return event.drop.windowID;
    default: return std::nullopt;
  }
}

bool process_ui_layer_event(UiLayer& layer, SDL_Window* window, const SDL_Event& event) {
  const std::optional<Uint32> id = event_window_id(event);
  if (id && *id != SDL_GetWindowID(window)) {
    return false;
  }
  note_pointer_event(layer.pointer, event);
  ScopedContext scope(layer.context);
  return ImGui_ImplSDL2_ProcessEvent(&event);
}

}  // namespace corvina
