// Buffers with memory of their own, in one place so that the frame's
// staging and uniform buffers, the read-back buffer and the user-interface
// images' staging buffers are all made, bound and mapped the same way.
#pragma once

#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/gpu_device.h"
#include "gpu/vk_handle.h"

namespace corvina {

// A buffer with its own memory; `mapped` is set for host-visible buffers,
// which stay mapped for their whole life.
struct GpuBuffer {
  UniqueMemory memory;
  UniqueBuffer buffer;
  void* mapped = nullptr;
  VkDeviceSize size = 0;
};

Result<GpuBuffer> create_buffer(const GpuDevice& gpu, VkDeviceSize size, VkBufferUsageFlags usage,
                                bool host_visible, const char* name);

}  // namespace corvina
