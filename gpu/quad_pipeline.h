// The pipeline state both picture shaders share: a triangle strip of four
// vertices without vertex buffers, no culling, no depth, no blending (the
// fragment replaces the target), all four channels written, and viewport and
// scissor set per frame.
#pragma once

#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/gpu_device.h"
#include "gpu/vk_handle.h"

namespace corvina {

Result<UniquePipeline> create_quad_pipeline(const GpuDevice& gpu, VkPipelineLayout layout,
                                            VkShaderModule vertex, const char* vertex_entry,
                                            VkShaderModule fragment, const char* fragment_entry,
                                            VkRenderPass render_pass, const char* name);

}  // namespace corvina
