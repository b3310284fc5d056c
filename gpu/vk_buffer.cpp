#include "gpu/vk_buffer.h"

#include "base/text_format.h"

namespace corvina {

Result<GpuBuffer> create_buffer(const GpuDevice& gpu, VkDeviceSize size, VkBufferUsageFlags usage,
                                bool host_visible, const char* name) {
  const VkDevice device = gpu.handle();
  GpuBuffer result;
  result.size = size;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkResult status = vkCreateBuffer(device, &info, nullptr, &buffer);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  result.buffer = UniqueBuffer(device, buffer);
  name_object(gpu, VK_OBJECT_TYPE_BUFFER, buffer, name);

  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(device, buffer, &requirements);
  const VkMemoryPropertyFlags wanted =
      host_visible ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                   : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  // Device-local memory may be missing; any memory then serves. Host memory
  // must be visible, or the buffer could not be mapped.
  Result<UniqueMemory> memory = allocate_memory(gpu, requirements, wanted, !host_visible, name);
  if (!memory) {
    return memory.error();
  }
  // Memory is declared before the buffer in GpuBuffer, so the buffer goes first.
  result.memory = std::move(memory).value();
  vkBindBufferMemory(device, buffer, result.memory.get(), 0);
  if (host_visible) {
    status = vkMapMemory(device, result.memory.get(), 0, VK_WHOLE_SIZE, 0, &result.mapped);
    if (status != VK_SUCCESS) {
      return make_error(format("Can't map the {}: {}", name, vk_result_text(status)));
    }
  }
  return result;
}

}  // namespace corvina
