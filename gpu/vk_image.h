// Images with memory and a view of their own, and the layout barriers
// around them, in one place so that the frame texture, the CRT shader's
// float images, the user-interface images and the read-back of a swapchain
// image are all made and moved between layouts the same way.
#pragma once

#include <cstdint>

#include <vulkan/vulkan.h>

#include "base/result.h"
#include "gpu/gpu_device.h"
#include "gpu/vk_handle.h"

namespace corvina {

// A 2D image with one mip level and one layer, its memory and default view.
// An image larger than the device's render_limit is an error, never made.
struct GpuImage {
  UniqueMemory memory;
  UniqueImage image;
  UniqueImageView view;
};

Result<GpuImage> create_image(const GpuDevice& gpu, uint32_t width, uint32_t height,
                              VkFormat format, VkImageUsageFlags usage, const char* name);

// A sampler that clamps to the edge, filtering with `filter` and sampling
// mip level 0 only (max_lod bounds the level of detail).
Result<UniqueSampler> create_clamped_sampler(const GpuDevice& gpu, VkFilter filter, float max_lod,
                                             const char* name);

// Moves the single colour layer and mip level of `image` from one layout to
// another once the `src` work is done and before the `dst` work starts.
void image_barrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to,
                   VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                   VkPipelineStageFlags dst_stage, VkAccessFlags dst_access);

// The two barriers around a transfer write into a sampled image: into the
// transfer destination layout once `src_stage` is done with the image (in
// layout `from`), then back to fragment-shader reads.
void barrier_to_transfer_write(VkCommandBuffer commands, VkImage image, VkImageLayout from,
                               VkPipelineStageFlags src_stage);
void barrier_transfer_write_to_sampled(VkCommandBuffer commands, VkImage image);

}  // namespace corvina
