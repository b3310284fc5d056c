/*
 * Makes 2D colour images with their own device memory and view, edge-clamping samplers, and image
 * layout barriers. create_image checks the size against gpu.render_limit before any Vulkan call.
 * It then creates the image, allocates and binds its memory, and makes a view; each failure
 * returns an error naming the object, and GpuImage's owners release whatever was already made. The
 * two barrier helpers fix image_barrier's layouts and stages for an upload by transfer followed by
 * fragment-shader sampling.
 */
#include "gpu/vk_image.h"

#include "base/text_format.h"
#include "gpu/extent_limits.h"

namespace corvina {

Result<GpuImage> create_image(const GpuDevice& gpu, uint32_t width, uint32_t height,
                              VkFormat format_, VkImageUsageFlags usage, const char* name) {
  const VkDevice device = gpu.handle();
  // Checked before vkCreateImage, so a request over the limit becomes an error giving both the
  // asked and the allowed size rather than a failed create.
  if (!extent_fits({width, height}, gpu.render_limit)) {
    return make_error(format("Can't create the {}: {} x {} pixels is more than the GPU allows ({} x {})", name,
                             width, height, gpu.render_limit.width, gpu.render_limit.height));
  }
  GpuImage result;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format_;
  info.extent = {width, height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // The contents start unspecified, so the image's first barrier takes VK_IMAGE_LAYOUT_UNDEFINED
  // as its old layout.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  VkResult status = vkCreateImage(device, &info, nullptr, &image);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  result.image = UniqueImage(device, image);
  name_object(gpu, VK_OBJECT_TYPE_IMAGE, image, name);

  VkMemoryRequirements requirements;
  vkGetImageMemoryRequirements(device, image, &requirements);
  // Passing true lets allocate_memory take any memory type when none is device-local, as
  // create_buffer does for its device buffers.
  Result<UniqueMemory> memory =
      allocate_memory(gpu, requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, true, name);
  if (!memory) {
    return memory.error();
  }
  // Memory is declared before the image in GpuImage, so the image is destroyed first. This holds
  // even if the view creation below fails and result is dropped.
  result.memory = std::move(memory).value();
  vkBindImageMemory(device, image, result.memory.get(), 0);

  VkImageViewCreateInfo view_info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view_info.image = image;
  view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view_info.format = format_;
  // Colour aspect, mip level 0 and array layer 0 only, matching the single level and layer the
  // image was made with.
  view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkImageView view = VK_NULL_HANDLE;
  status = vkCreateImageView(device, &view_info, nullptr, &view);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {} view: {}", name, vk_result_text(status)));
  }
  result.view = UniqueImageView(device, view);
  return result;
}

Result<UniqueSampler> create_clamped_sampler(const GpuDevice& gpu, VkFilter filter, float max_lod,
                                             const char* name) {
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = filter;
  info.minFilter = filter;
  // Nearest mip mode picks one level instead of blending two. With max_lod 0, sampling stays on
  // level 0.
  info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.minLod = 0.0f;
  info.maxLod = max_lod;
  info.anisotropyEnable = VK_FALSE;
  info.maxAnisotropy = 1.0f;
  info.compareEnable = VK_FALSE;
  VkSampler sampler = VK_NULL_HANDLE;
  const VkResult status = vkCreateSampler(gpu.handle(), &info, nullptr, &sampler);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  name_object(gpu, VK_OBJECT_TYPE_SAMPLER, sampler, name);
  return UniqueSampler(gpu.handle(), sampler);
}

void image_barrier(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to,
                   VkPipelineStageFlags src_stage, VkAccessFlags src_access,
                   VkPipelineStageFlags dst_stage, VkAccessFlags dst_access) {
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = src_access;
  barrier.dstAccessMask = dst_access;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  // Ignored queue families mean no ownership transfer: the image stays with the queue family
  // already using it, as exclusive sharing requires.
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  // No dependency flags and no global or buffer barriers, only this one image barrier.
  vkCmdPipelineBarrier(commands, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

void barrier_to_transfer_write(VkCommandBuffer commands, VkImage image, VkImageLayout from,
                               VkPipelineStageFlags src_stage) {
  // Source access is 0: the barrier only waits for src_stage to finish and makes none of its
  // writes available, since the transfer overwrites the image.
  image_barrier(commands, image, from, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, src_stage, 0,
                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
}

void barrier_transfer_write_to_sampled(VkCommandBuffer commands, VkImage image) {
  // Makes the transfer's writes visible to fragment-shader reads and leaves the image in the
  // layout sampled images are read in.
  image_barrier(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                VK_ACCESS_SHADER_READ_BIT);
}

}  // namespace corvina
