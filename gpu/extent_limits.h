// How large a window's drawing targets may be. A window can be far larger
// than the GPU can draw into (X allows 32767 pixels a side, lavapipe's
// images and framebuffers stop at 16384), and the surface's own maximum does
// not always say so. Every swapchain, image and framebuffer the renderers
// make stays within these bounds. A window beyond them is drawn into the
// part a smaller swapchain covers (the picture letterboxed in it) where the
// surface allows a smaller swapchain; where it takes only the window's size
// (X11), it gets no swapchain and its frames are skipped.
#pragma once

#include <cstdint>
#include <optional>

#include <vulkan/vulkan.h>

namespace corvina {

// The largest colour target the device draws into: per axis, the smallest of
// its 2D image, framebuffer and viewport limits.
VkExtent2D render_target_limit(const VkPhysicalDeviceLimits& limits);

// The smaller of two extents on each axis.
VkExtent2D min_extent(VkExtent2D a, VkExtent2D b);

// Whether an image of `extent` fits within `limit` on both axes.
bool extent_fits(VkExtent2D extent, VkExtent2D limit);

// The size the surface asks the swapchain for: its current extent, or
// `drawable` where the surface leaves the size to the swapchain
// (0xFFFFFFFF). A side of 0 means minimised (where the platform says so).
VkExtent2D wanted_swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, VkExtent2D drawable);

// The swapchain's size: `wanted` clamped to the surface's minimum and to the
// smaller of its maximum and `limit`. Nothing when a side of `wanted` is 0
// or when no size satisfies both bounds (a surface that takes only its
// window's size, as X11's does, for a window larger than `limit`).
std::optional<VkExtent2D> swapchain_extent(const VkSurfaceCapabilitiesKHR& caps, VkExtent2D wanted,
                                           VkExtent2D limit);

}  // namespace corvina
