/*
 * Chooses a physical device for a window surface and builds the logical device, its queue and the
 * small helpers that work on it. create_gpu_device passes every adapter through
 * present_queue_family and has_swapchain_extension, ranks the adapters that pass with type_rank
 * and keeps the lowest rank. It then creates a device with one queue of that family and the
 * swapchain extension enabled. name_object, find_memory_type, allocate_memory and
 * create_shader_module all take their handle, memory table and name function from the resulting
 * GpuDevice. vk_result_text turns a failed VkResult into the text used in the error messages here.
 */
#include "gpu/gpu_device.h"

#include <vector>

#include "base/text_format.h"

namespace corvina {

namespace {

// A lower rank is better, and the preference only swaps which of discrete and integrated comes
// first. Example: with low_power, an integrated GPU ranks 0, a discrete one 1, a virtual one 2 and
// anything else 3.
int type_rank(VkPhysicalDeviceType type, PowerPreference preference) {
  const VkPhysicalDeviceType first = preference == PowerPreference::high_performance
                                         ? VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU
                                         : VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
  const VkPhysicalDeviceType second = preference == PowerPreference::high_performance
                                          ? VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU
                                          : VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
  if (type == first) return 0;
  if (type == second) return 1;
  if (type == VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU) return 2;
  return 3;  // CPU (lavapipe) and other
}

// Returns the first family, in the driver's order, that has graphics and can present to the
// surface, so that one queue both draws and presents. A family whose support query does not return
// VK_SUCCESS is skipped, not reported.
std::optional<uint32_t> present_queue_family(VkPhysicalDevice physical, VkSurfaceKHR surface) {
  uint32_t count = 0;
  // The first call only gets the count, and the second fills a vector of that size.
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
  std::vector<VkQueueFamilyProperties> families(count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
  for (uint32_t i = 0; i < count; ++i) {
    VkBool32 present = VK_FALSE;
    if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 &&
        vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, surface, &present) == VK_SUCCESS &&
        present == VK_TRUE) {
      return i;
    }
  }
  return std::nullopt;
}

bool has_swapchain_extension(VkPhysicalDevice physical) {
  uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data());
  for (const VkExtensionProperties& extension : extensions) {
    // extensionName is a fixed char array holding a terminated string, so it is compared as a
    // string_view.
    if (std::string_view(extension.extensionName) == VK_KHR_SWAPCHAIN_EXTENSION_NAME) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Gives words for the codes listed; any other code is shown by its integer value.
std::string vk_result_text(VkResult result) {
  switch (result) {
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "out of host memory";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "out of device memory";
    case VK_ERROR_INITIALIZATION_FAILED: return "initialization failed";
    case VK_ERROR_DEVICE_LOST: return "device lost";
    case VK_ERROR_SURFACE_LOST_KHR: return "surface lost";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "native window in use";
    case VK_ERROR_OUT_OF_DATE_KHR: return "out of date";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "extension not present";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "feature not present";
    case VK_ERROR_LAYER_NOT_PRESENT: return "layer not present";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "incompatible driver";
    default: return format("VkResult {}", static_cast<int>(result));
  }
}

Result<GpuDevice> create_gpu_device(const GpuInstance& instance, VkSurfaceKHR surface,
                                    PowerPreference preference, const std::string& label) {
  GpuDevice gpu;
  gpu.instance = instance.handle();
  uint32_t count = 0;
  vkEnumeratePhysicalDevices(gpu.instance, &count, nullptr);
  std::vector<VkPhysicalDevice> physicals(count);
  vkEnumeratePhysicalDevices(gpu.instance, &count, physicals.data());

  // Starts one above the worst rank, 3, so the first adapter that passes the filters is always
  // taken. The comparison is strict, so on a tie the earlier adapter is kept.
  int best_rank = 4;
  for (VkPhysicalDevice physical : physicals) {
    const std::optional<uint32_t> family = present_queue_family(physical, surface);
    if (!family || !has_swapchain_extension(physical)) {
      continue;
    }
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    const int rank = type_rank(properties.deviceType, preference);
    if (rank < best_rank) {
      best_rank = rank;
      gpu.physical = physical;
      gpu.queue_family = *family;
    }
  }
  // The handle is still null only when no adapter had both a graphics family that can present and
  // the swapchain extension.
  if (gpu.physical == VK_NULL_HANDLE) {
    return make_error("No GPU adapter can draw to the window");
  }
  vkGetPhysicalDeviceMemoryProperties(gpu.physical, &gpu.memory_properties);
  VkPhysicalDeviceProperties properties;
  vkGetPhysicalDeviceProperties(gpu.physical, &properties);
  // Stored so that create_image can refuse images larger than the device can draw into.
  gpu.render_limit = render_target_limit(properties.limits);

  // One queue at full priority. The local must stay alive until vkCreateDevice has read it through
  // pQueuePriorities.
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue_info.queueFamilyIndex = gpu.queue_family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;
  const char* extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = 1;
  info.ppEnabledExtensionNames = extensions;
  VkDevice device = VK_NULL_HANDLE;
  const VkResult created = vkCreateDevice(gpu.physical, &info, nullptr, &device);
  if (created != VK_SUCCESS) {
    return make_error(format("Can't create the GPU device \"{}\": {}", label, vk_result_text(created)));
  }
  // From here on gpu.device owns the device, and the device is destroyed with it.
  gpu.device = UniqueDevice(device);
  vkGetDeviceQueue(device, gpu.queue_family, 0, &gpu.queue);
  // The name function is loaded only when the instance enabled debug utils. Otherwise
  // set_object_name stays null and name_object does nothing.
  if (instance.debug_names_available()) {
    gpu.set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
        vkGetInstanceProcAddr(gpu.instance, "vkSetDebugUtilsObjectNameEXT"));
  }
  name_object(gpu, VK_OBJECT_TYPE_DEVICE, device, label.c_str());
  name_object(gpu, VK_OBJECT_TYPE_QUEUE, gpu.queue, label.c_str());
  return gpu;
}

// A zero handle is skipped as well, so a handle that was never created is not named.
void name_object(const GpuDevice& gpu, VkObjectType type, uint64_t handle, const char* name) {
  if (gpu.set_object_name == nullptr || handle == 0) {
    return;
  }
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = name;
  gpu.set_object_name(gpu.handle(), &info);
}

// Returns the lowest index whose bit is set in type_bits and whose flags hold every wanted bit, so
// a wanted value of 0 matches the first allowed type. Example: with type_bits 0b0110 and the
// wanted flag present only on type 2, the result is 2.
std::optional<uint32_t> find_memory_type(const GpuDevice& gpu, uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted) {
  for (uint32_t i = 0; i < gpu.memory_properties.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) != 0 &&
        (gpu.memory_properties.memoryTypes[i].propertyFlags & wanted) == wanted) {
      return i;
    }
  }
  return std::nullopt;
}

Result<UniqueMemory> allocate_memory(const GpuDevice& gpu, const VkMemoryRequirements& requirements,
                                     VkMemoryPropertyFlags wanted, bool fallback_to_any,
                                     const char* name) {
  std::optional<uint32_t> type = find_memory_type(gpu, requirements.memoryTypeBits, wanted);
  // The fallback asks for no flags, so it takes the first type the requirements allow, whatever
  // its properties.
  if (!type && fallback_to_any) {
    type = find_memory_type(gpu, requirements.memoryTypeBits, 0);
  }
  if (!type) {
    return make_error(format("Can't create the {}: no suitable memory type", name));
  }
  VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  // The memory is only allocated here; it is not bound to any buffer or image.
  allocate.allocationSize = requirements.size;
  allocate.memoryTypeIndex = *type;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  const VkResult status = vkAllocateMemory(gpu.handle(), &allocate, nullptr, &memory);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  return UniqueMemory(gpu.handle(), memory);
}

Result<UniqueShaderModule> create_shader_module(const GpuDevice& gpu, const uint32_t* code,
                                                size_t code_bytes, const char* name) {
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // codeSize counts bytes, while code points at 32-bit words.
  info.codeSize = code_bytes;
  info.pCode = code;
  VkShaderModule module = VK_NULL_HANDLE;
  const VkResult status = vkCreateShaderModule(gpu.handle(), &info, nullptr, &module);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  // The name is given only after creation has succeeded, so it always goes to a real handle.
  name_object(gpu, VK_OBJECT_TYPE_SHADER_MODULE, module, name);
  return UniqueShaderModule(gpu.handle(), module);
}

}  // namespace corvina
