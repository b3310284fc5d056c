/*
 * Sizes a swapchain from three bounds: the device's drawing limits, the surface's capabilities and
 * the window's drawable size. render_target_limit gives the device bound, wanted_swapchain_extent
 * the size asked for, and swapchain_extent clamps the wanted size into the allowed range or gives
 * nothing at all.
 */
#include "gpu/extent_limits.h"

#include <algorithm>

namespace corvina {

VkExtent2D render_target_limit(const VkPhysicalDeviceLimits& limits) {
  return {std::min({limits.maxImageDimension2D, limits.maxFramebufferWidth, limits.maxViewportDimensions[0]}),
          std::min({limits.maxImageDimension2D, limits.maxFramebufferHeight, limits.maxViewportDimensions[1]})};
}

VkExtent2D min_extent(VkExtent2D a, VkExtent2D b) {
  return {std::min(a.width, b.width), std::min(a.height, b.height)};
}

bool extent_fits(VkExtent2D extent, VkExtent2D limit) {
  return extent.width <= limit.width && extent.height <= limit.height;
}

VkExtent2D wanted_swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, VkExtent2D drawable) {
  return caps.currentExtent.width == UINT32_MAX ? drawable : caps.currentExtent;
}

std::optional<VkExtent2D> swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, VkExtent2D wanted,
                                           VkExtent2D limit) {
  if (wanted.width == 0 || wanted.height == 0) {
    return std::nullopt;
  }
  const VkExtent2D low = caps.minImageExtent;
  const VkExtent2D high = min_extent(caps.maxImageExtent, limit);
  // A range with no sizes in it yields nothing: a surface whose minimum and maximum are both 20000
  // x 20000 against a limit of 16384 x 16384 gives a high of 16384, below the low of 20000.
  if (high.width < low.width || high.height < low.height || high.width == 0 || high.height == 0) {
    return std::nullopt;
  }
  // Inside a valid range the wanted size is clamped per axis: 20000 x 900 against 16384 x 16384
  // becomes 16384 x 900.
  return VkExtent2D{std::clamp(wanted.width, low.width, high.width),
                    std::clamp(wanted.height, low.height, high.height)};
}

}  // namespace corvina
