/*
 * Classifies Vulkan formats as sRGB or blue-first, and picks the swapchain format from the list
 * the surface offers.
 */
#include "gpu/surface_format.h"

namespace corvina {

bool is_srgb_format(VkFormat format) {
  switch (format) {
    case VK_FORMAT_R8_SRGB:
    case VK_FORMAT_R8G8_SRGB:
    case VK_FORMAT_R8G8B8_SRGB:
    case VK_FORMAT_B8G8R8_SRGB:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
      return true;
    default:
      return false;
  }
}

std::optional<VkSurfaceFormatKHR> pick_surface_format(std::span<const VkSurfaceFormatKHR> offered) {
  if (offered.empty()) {
    return std::nullopt;
  }
  // The first non-sRGB entry wins, in the surface's own order. For {B8G8R8A8_SRGB, B8G8R8A8_UNORM}
  // the UNORM entry is returned; for an all-sRGB list the loop falls through to front().
  for (const VkSurfaceFormatKHR& candidate : offered) {
    if (!is_srgb_format(candidate.format)) {
      return candidate;
    }
  }
  return offered.front();
}

bool is_bgr_order(VkFormat format) {
  return format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB ||
         format == VK_FORMAT_B8G8R8A8_SNORM;
}

}  // namespace corvina
