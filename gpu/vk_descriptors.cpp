/*
 * Wraps descriptor set layout, pipeline layout and descriptor pool creation. Each function fills
 * one Vulkan create-info from its arguments, turns a failing VkResult into an error naming the
 * object, and hands the new handle to an owner holding the device. Only the two layouts can take a
 * debug name; the pool never gets one.
 */
#include "gpu/vk_descriptors.h"

#include "base/text_format.h"

namespace corvina {

Result<UniqueDescriptorSetLayout> create_set_layout(
    const GpuDevice& gpu, std::span<const VkDescriptorSetLayoutBinding> bindings, const char* name,
    DebugName debug_name) {
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  // An empty span gives a layout with no bindings. The count is narrowed to uint32_t, the type
  // Vulkan takes.
  info.bindingCount = static_cast<uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  const VkResult status = vkCreateDescriptorSetLayout(gpu.handle(), &info, nullptr, &layout);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  if (debug_name == DebugName::give) {
    name_object(gpu, VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, layout, name);
  }
  return UniqueDescriptorSetLayout(gpu.handle(), layout);
}

Result<UniquePipelineLayout> create_pipeline_layout(
    const GpuDevice& gpu, std::span<const VkDescriptorSetLayout> sets,
    std::span<const VkPushConstantRange> push_constants, const char* name, DebugName debug_name) {
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  info.pushConstantRangeCount = static_cast<uint32_t>(push_constants.size());
  // With no ranges, the pointer passed is null rather than whatever data() returns for an empty
  // span.
  info.pPushConstantRanges = push_constants.empty() ? nullptr : push_constants.data();
  VkPipelineLayout layout = VK_NULL_HANDLE;
  const VkResult status = vkCreatePipelineLayout(gpu.handle(), &info, nullptr, &layout);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  if (debug_name == DebugName::give) {
    name_object(gpu, VK_OBJECT_TYPE_PIPELINE_LAYOUT, layout, name);
  }
  return UniquePipelineLayout(gpu.handle(), layout);
}

Result<UniqueDescriptorPool> create_image_sampler_pool(const GpuDevice& gpu, uint32_t count,
                                                       const char* name) {
  VkDescriptorPoolSize pool_size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, count};
  VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // Without this flag, sets could be released only all together, by resetting or destroying the
  // pool.
  info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  // maxSets equals the descriptor count, so a count of 4 allows four sets of one combined image
  // sampler each. A set with two samplers would use two of the four descriptors.
  info.maxSets = count;
  info.poolSizeCount = 1;
  info.pPoolSizes = &pool_size;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  const VkResult status = vkCreateDescriptorPool(gpu.handle(), &info, nullptr, &pool);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  return UniqueDescriptorPool(gpu.handle(), pool);
}

}  // namespace corvina
