// The swapchain's colour format: the first format the surface offers that is
// not an sRGB format, so the picture's bytes reach the screen without an
// automatic sRGB encoding; when every format is sRGB, the first one.
#pragma once

#include <optional>
#include <span>

#include <vulkan/vulkan.h>

namespace corvina {

bool is_srgb_format(VkFormat format);

// Empty when the surface offers nothing.
std::optional<VkSurfaceFormatKHR> pick_surface_format(std::span<const VkSurfaceFormatKHR> offered);

// Whether a read-back of this format has blue first and must swap B and R.
bool is_bgr_order(VkFormat format);

}  // namespace corvina
