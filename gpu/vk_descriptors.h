// Descriptor set layouts, pipeline layouts and descriptor pools, made in one
// place so that the frame renderer's, the user-interface images' and the
// ImGui back end's are created and reported the same way. The error text
// names the object; the debug name is given only where the caller asks for
// it, as each caller always did.
#pragma once

#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/gpu_device.h"
#include "gpu/vk_handle.h"

namespace corvina {

enum class DebugName { give, skip };

Result<UniqueDescriptorSetLayout> create_set_layout(
    const GpuDevice& gpu, std::span<const VkDescriptorSetLayoutBinding> bindings, const char* name,
    DebugName debug_name = DebugName::give);

Result<UniquePipelineLayout> create_pipeline_layout(
    const GpuDevice& gpu, std::span<const VkDescriptorSetLayout> sets,
    std::span<const VkPushConstantRange> push_constants, const char* name,
    DebugName debug_name = DebugName::give);

// A pool of `count` combined image sampler sets that may be freed one by one.
// Not given a debug name.
Result<UniqueDescriptorPool> create_image_sampler_pool(const GpuDevice& gpu, uint32_t count,
                                                       const char* name);

}  // namespace corvina
