// Images that user-interface code draws with ImGui::Image in a renderer's
// overlay. ImGui 1.86's Vulkan back end binds its font atlas for every draw
// command and ignores ImDrawCmd::TextureId, so before the back end records a
// frame, each command that names one of these images is turned into a draw
// callback that draws it with a pipeline of our own (same vertex layout,
// projection and blending as the back end's), followed by the back end's
// "reset render state" marker so the commands after it draw as usual.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <imgui.h>
#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/gpu_device.h"
#include "gpu/present_target.h"
#include "gpu/vk_image.h"
#include "gpu/vk_handle.h"

namespace corvina {

struct UiImage {
  GpuImage image;
  VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
};

struct UiImages;

// What one rewritten draw command needs when the back end calls it back.
struct UiImageDraw {
  UiImages* images = nullptr;
  VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
  uint32_t global_vertex_offset = 0;
  uint32_t global_index_offset = 0;
};

struct UiImages {
  UniqueSampler sampler;
  UniqueDescriptorSetLayout set_layout;
  UniqueDescriptorPool pool;
  UniquePipelineLayout pipeline_layout;
  UniquePipeline pipeline;
  std::vector<std::unique_ptr<UiImage>> images;
  // The frame being recorded.
  VkCommandBuffer commands = VK_NULL_HANDLE;
  ImDrawData* draw_data = nullptr;
  std::vector<UiImageDraw> draws;
};

inline constexpr uint32_t MAX_UI_IMAGES = 64;

Result<void> create_ui_images(UiImages& images, const GpuDevice& gpu, VkRenderPass render_pass);

// Uploads an RGBA image (width x height x 4 bytes, rows top to bottom) and
// returns the id to hand to ImGui::Image.
Result<ImTextureID> upload_ui_image(UiImages& images, PresentTarget& target, uint32_t width,
                                    uint32_t height, std::span<const uint8_t> rgba);

// Frees an image once the GPU is done with it; unknown ids are ignored.
void release_ui_image(UiImages& images, PresentTarget& target, ImTextureID id);

// Rewrites the frame's draw lists so the commands that name our images draw
// them; call after ImGui::Render and before the back end records the frame.
void route_ui_images(UiImages& images, ImDrawData* draw_data, VkCommandBuffer commands);

}  // namespace corvina
