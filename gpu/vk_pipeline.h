// The graphics pipeline state every pipeline here shares, written once: two
// shader stages, one viewport and scissor set per frame, filled polygons
// without culling, one sample, one colour attachment with all four channels
// written. What differs (vertex input, topology, blending, whether a depth
// state is given) comes with the call.
#pragma once

#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/gpu_device.h"
#include "gpu/vk_handle.h"

namespace corvina {

struct GraphicsPipelineSpec {
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkShaderModule vertex = VK_NULL_HANDLE;
  const char* vertex_entry = nullptr;
  VkShaderModule fragment = VK_NULL_HANDLE;
  const char* fragment_entry = nullptr;
  VkPipelineVertexInputStateCreateInfo vertex_input{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
  // colorWriteMask is set by create_graphics_pipeline (all four channels).
  VkPipelineColorBlendAttachmentState blend_attachment{};
  // Whether a (default, all-off) depth and stencil state is given.
  bool depth_state = false;
  VkRenderPass render_pass = VK_NULL_HANDLE;
  const char* name = nullptr;  // debug name, and the error text's
};

Result<UniquePipeline> create_graphics_pipeline(const GpuDevice& gpu,
                                                const GraphicsPipelineSpec& spec);

}  // namespace corvina
