// One window's GPU: the physical device picked for its surface, a logical
// device of its own with one queue that both draws and presents, and the
// helpers every renderer needs to allocate memory and name objects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/extent_limits.h"
#include "gpu/gpu_instance.h"
#include "gpu/vk_handle.h"

namespace corvina {

enum class PowerPreference { high_performance, low_power };

struct GpuDevice {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties memory_properties{};
  // The largest colour target it draws into (render_target_limit); images
  // beyond it are refused by create_image (gpu/vk_image.h).
  VkExtent2D render_limit{};
  uint32_t queue_family = 0;
  VkQueue queue = VK_NULL_HANDLE;
  PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;
  UniqueDevice device;

  VkDevice handle() const { return device.get(); }
};

// Picks a device that can draw and present to `surface` (a discrete GPU
// first for high performance, an integrated one first for low power, any
// other after) and creates a device and queue named `label`.
Result<GpuDevice> create_gpu_device(const GpuInstance& instance, VkSurfaceKHR surface,
                                    PowerPreference preference, const std::string& label);

// Gives an object a debug name when VK_EXT_debug_utils is on; no-op otherwise.
void name_object(const GpuDevice& gpu, VkObjectType type, uint64_t handle, const char* name);

template <class Handle>
void name_object(const GpuDevice& gpu, VkObjectType type, Handle handle, const char* name) {
  name_object(gpu, type, reinterpret_cast<uint64_t>(handle), name);
}

std::optional<uint32_t> find_memory_type(const GpuDevice& gpu, uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted);

// Allocates memory of a type that suits `requirements` and has `wanted`,
// or, with `fallback_to_any`, of any type that suits them. The error text
// names the object the memory is for.
Result<UniqueMemory> allocate_memory(const GpuDevice& gpu, const VkMemoryRequirements& requirements,
                                     VkMemoryPropertyFlags wanted, bool fallback_to_any,
                                     const char* name);

Result<UniqueShaderModule> create_shader_module(const GpuDevice& gpu, const uint32_t* code,
                                                size_t code_bytes, const char* name);

// Text for a VkResult in error lines.
std::string vk_result_text(VkResult result);

}  // namespace corvina
