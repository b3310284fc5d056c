/*
 * Builds and drives a window's presentation. create_present_target makes the surface, device,
 * format, render passes, command pool and per-slot command buffers, fences and acquire semaphores,
 * then builds the swapchain with its views, framebuffers and per-image render-done semaphores.
 * Each frame calls wait_for_frame_slot, then acquire_frame (which rebuilds a missing or flagged
 * swapchain first), then begin_frame_pass and recording, then submit_and_present, which may add a
 * read-back copy, submits, presents and advances the slot. Acquire, submit and present failures do
 * not return errors: they set rebuild_needed or rebuild at once, and rebuild_swapchain logs only
 * the first failure of a run.
 */
#include "gpu/present_target.h"

#include <SDL_vulkan.h>

#include <algorithm>
#include <cstring>

#include "base/applog.h"
#include "base/text_format.h"
#include "gpu/extent_limits.h"
#include "gpu/surface_format.h"
#include "gpu/vk_image.h"

namespace corvina {

namespace {

// One colour attachment and one subpass. With clear true the old contents are discarded (UNDEFINED
// initial layout) and cleared; with clear false they are loaded from PRESENT_SRC, the layout the
// clear pass ends in. Both passes end in PRESENT_SRC, so the image can be presented, or copied
// from after one barrier, with no further transition.
Result<UniqueRenderPass> create_render_pass(const GpuDevice& gpu, VkFormat pixel_format, bool clear,
                                            const char* name) {
  VkAttachmentDescription attachment{};
  attachment.format = pixel_format;
  attachment.samples = VK_SAMPLE_COUNT_1_BIT;
  attachment.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // The overlay pass takes over the image as the first pass left it.
  attachment.initialLayout = clear ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  attachment.finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;

  // Inside the subpass the attachment is in COLOR_ATTACHMENT_OPTIMAL; the pass itself moves it in
  // from initialLayout and out to finalLayout.
  VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &reference;

  // Waits for the acquire semaphore (signalled at this stage) and, for the
  // overlay, for the first pass's writes. Both passes declare the same
  // dependency so that they stay compatible and share framebuffers.
  VkSubpassDependency dependency{};
  dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
  dependency.dstSubpass = 0;
  dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT;

  VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  info.attachmentCount = 1;
  info.pAttachments = &attachment;
  info.subpassCount = 1;
  info.pSubpasses = &subpass;
  info.dependencyCount = 1;
  info.pDependencies = &dependency;
  VkRenderPass pass = VK_NULL_HANDLE;
  const VkResult status = vkCreateRenderPass(gpu.handle(), &info, nullptr, &pass);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  name_object(gpu, VK_OBJECT_TYPE_RENDER_PASS, pass, name);
  return UniqueRenderPass(gpu.handle(), pass);
}

// A binary semaphore with default settings, owned by the returned UniqueSemaphore.
Result<UniqueSemaphore> create_semaphore(const GpuDevice& gpu) {
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore semaphore = VK_NULL_HANDLE;
  const VkResult status = vkCreateSemaphore(gpu.handle(), &info, nullptr, &semaphore);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create a semaphore: {}", vk_result_text(status)));
  }
  return UniqueSemaphore(gpu.handle(), semaphore);
}

// The swapchain as the surface allows it now; false (with a log line on the
// first failure in a row) when it could not be built.
Result<void> build_swapchain(PresentTarget& target) {
  // Callers clear rebuild_needed and count builds; this only rebuilds the objects and records the
  // new extent and image count.
  const GpuDevice& gpu = target.gpu;
  const VkDevice device = gpu.handle();
  VkSurfaceCapabilitiesKHR caps;
  VkResult status =
      vkGetPhysicalDeviceSurfaceCapabilitiesKHR(gpu.physical, target.surface.get(), &caps);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't read the surface capabilities: {}", vk_result_text(status)));
  }
  // Read-back is offered only where the surface allows TRANSFER_SRC usage; otherwise
  // submit_and_present ignores capture requests.
  target.can_read_back = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
  const VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                  (target.can_read_back ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
  // A window larger than the device draws into gets a swapchain of the
  // largest size it can take (the surface's maximum does not always say so:
  // lavapipe on X reports the window's size): the part beyond stays
  // undrawn, the picture is letterboxed in the rest.
  VkExtent2D limit = target.gpu.render_limit;
  // The format's maximum extent for this usage narrows the device limit further; if the query
  // fails, render_limit alone applies.
  VkImageFormatProperties format_limits;
  if (vkGetPhysicalDeviceImageFormatProperties(gpu.physical, target.format.format, VK_IMAGE_TYPE_2D,
                                               VK_IMAGE_TILING_OPTIMAL, usage, 0,
                                               &format_limits) == VK_SUCCESS) {
    limit = min_extent(limit, {format_limits.maxExtent.width, format_limits.maxExtent.height});
  }
  // An empty fitted means no extent within both the surface's range and limit exists; it is
  // handled after the old objects are dropped.
  const VkExtent2D wanted = wanted_swapchain_extent(caps, drawable_size(target.window));
  const std::optional<VkExtent2D> fitted = swapchain_extent(caps, wanted, limit);

  // Old framebuffers and views go first; the old swapchain is handed to the
  // new one and released after it.
  target.framebuffers.clear();
  target.views.clear();
  target.images.clear();
  // Moving the swapchain out leaves target.swapchain empty, so on every early return below
  // acquire_frame finds no swapchain and tries again next frame.
  UniqueSwapchain old = std::move(target.swapchain);
  if (!fitted) {
    // 1 x 1 is the header's value for "no swapchain"; the old swapchain is released when old
    // leaves scope.
    target.extent = {1, 1};
    if (wanted.width == 0 || wanted.height == 0) {
      return {};  // minimised where the platform says 0 x 0: nothing to draw into
    }
    // The surface takes no size the device can draw: frames are skipped
    // until the window shrinks (the caller says so once).
    return make_error(format("Can't draw into a window of {} x {} pixels: the GPU draws at most {} x {}",
                             wanted.width, wanted.height, limit.width, limit.height));
  }
  const VkExtent2D extent = *fitted;

  // Example: minImageCount 3 gives 3, minImageCount 1 gives 2; a maxImageCount of 2 caps 3 down to
  // 2, and 0 means no upper bound.
  uint32_t count = std::max(2u, caps.minImageCount);
  if (caps.maxImageCount != 0) {
    count = std::min(count, caps.maxImageCount);
  }
  // Opaque when supported, else the lowest bit set in supportedCompositeAlpha. The loop ends when
  // the shift pushes the bit out past bit 31, so an empty mask keeps OPAQUE.
  VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  if ((caps.supportedCompositeAlpha & alpha) == 0) {
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
      if ((caps.supportedCompositeAlpha & bit) != 0) {
        alpha = static_cast<VkCompositeAlphaFlagBitsKHR>(bit);
        break;
      }
    }
  }

  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = target.surface.get();
  info.minImageCount = count;
  info.imageFormat = target.format.format;
  info.imageColorSpace = target.format.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = usage;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = alpha;
  info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
  info.clipped = VK_TRUE;
  // Passing the old swapchain lets the driver hand its resources over; it is released right after
  // the call whether creation succeeded or not.
  info.oldSwapchain = old.get();
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  status = vkCreateSwapchainKHR(device, &info, nullptr, &swapchain);
  old.reset();
  // target.swapchain stays empty here, so the next acquire_frame retries the build.
  if (status != VK_SUCCESS) {
    target.extent = {1, 1};
    return make_error(format("Can't create the swapchain: {}", vk_result_text(status)));
  }
  target.swapchain = UniqueSwapchain(device, swapchain);
  target.extent = extent;
  // image_count is the count asked for; the driver may create more images, which images.size()
  // reflects.
  target.image_count = count;

  // Two-call enumeration: the count first, then the handles into a vector of that size.
  uint32_t image_total = 0;
  vkGetSwapchainImagesKHR(device, swapchain, &image_total, nullptr);
  target.images.resize(image_total);
  vkGetSwapchainImagesKHR(device, swapchain, &image_total, target.images.data());
  // One view and one framebuffer per image, in the same order as images, so acquire_frame can
  // index framebuffers by image index. Framebuffers are made with clear_pass only; the load pass
  // is compatible, so begin_frame_pass uses the same framebuffer for both.
  for (VkImage image : target.images) {
    VkImageViewCreateInfo view_info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view_info.image = image;
    view_info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view_info.format = target.format.format;
    view_info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    status = vkCreateImageView(device, &view_info, nullptr, &view);
    if (status != VK_SUCCESS) {
      return make_error(format("Can't create a swapchain view: {}", vk_result_text(status)));
    }
    target.views.emplace_back(device, view);

    VkFramebufferCreateInfo framebuffer_info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebuffer_info.renderPass = target.clear_pass.get();
    framebuffer_info.attachmentCount = 1;
    framebuffer_info.pAttachments = &view;
    framebuffer_info.width = extent.width;
    framebuffer_info.height = extent.height;
    framebuffer_info.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    status = vkCreateFramebuffer(device, &framebuffer_info, nullptr, &framebuffer);
    if (status != VK_SUCCESS) {
      return make_error(format("Can't create a framebuffer: {}", vk_result_text(status)));
    }
    target.framebuffers.emplace_back(device, framebuffer);
  }
  // Indexed by swapchain image, so each image's present waits on its own semaphore; the vector
  // only grows, so a rebuild with fewer images keeps the extra ones.
  while (target.render_done.size() < target.images.size()) {
    Result<UniqueSemaphore> semaphore = create_semaphore(gpu);
    if (!semaphore) {
      return semaphore.error();
    }
    target.render_done.push_back(std::move(semaphore).value());
  }
  return {};
}

// Converts a read-back to R, G, B, A order.
FrameCapture read_capture(const PresentTarget& target, VkExtent2D extent) {
  FrameCapture capture;
  capture.width = extent.width;
  capture.height = extent.height;
  // The mapped buffer holds tightly packed rows of width x 4 bytes; the caller must have waited
  // for the copy's fence. Example: 640 x 480 gives 1,228,800 bytes.
  const size_t bytes = size_t{extent.width} * extent.height * 4;
  capture.rgba.resize(bytes);
  std::memcpy(capture.rgba.data(), target.capture_buffer.mapped, bytes);
  if (is_bgr_order(target.format.format)) {
    // For BGR-ordered formats, bytes 0 and 2 of each pixel are swapped in place.
    for (size_t i = 0; i < bytes; i += 4) {
      std::swap(capture.rgba[i], capture.rgba[i + 2]);
    }
  }
  return capture;
}

}  // namespace

// Waiting first matters because members are destroyed in reverse declaration order while the GPU
// may still be using them.
PresentTarget::~PresentTarget() { wait_for_gpu_idle(*this); }

void wait_for_gpu_idle(const PresentTarget& target) {
  if (target.gpu.handle() != VK_NULL_HANDLE) {
    vkDeviceWaitIdle(target.gpu.handle());
  }
}

VkExtent2D drawable_size(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_Vulkan_GetDrawableSize(window, &width, &height);
  // SDL reports ints; negatives are clamped to 0 before the unsigned cast so they cannot wrap to
  // huge sizes.
  return {static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0))};
}

// Order matters: the surface comes before the device chosen for it, the format before the render
// passes, and the passes and slots before build_swapchain, which needs clear_pass for the
// framebuffers. On an error the target keeps what was already built; its members release it.
Result<void> create_present_target(PresentTarget& target, const GpuInstance& instance,
                                   SDL_Window* window, PowerPreference preference,
                                   const PresentTargetNames& names) {
  if (window == nullptr) {
    return make_error("No window to draw into");
  }
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) == 0) {
    return make_error("The window was not created for Vulkan (SDL_WINDOW_VULKAN)");
  }
  target.window = window;
  target.encoder_name = names.encoder;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  if (SDL_Vulkan_CreateSurface(window, instance.handle(), &surface) != SDL_TRUE) {
    return make_error(format("Can't create the window's GPU surface: {}", SDL_GetError()));
  }
  target.surface = UniqueSurface(instance.handle(), surface);

  Result<GpuDevice> gpu = create_gpu_device(instance, surface, preference, names.device);
  if (!gpu) {
    return gpu.error();
  }
  target.gpu = std::move(gpu).value();
  const VkDevice device = target.gpu.handle();

  uint32_t format_count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(target.gpu.physical, surface, &format_count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(format_count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(target.gpu.physical, surface, &format_count,
                                       formats.data());
  // The resize keeps only the entries the second call actually wrote.
  formats.resize(format_count);
  const std::optional<VkSurfaceFormatKHR> chosen = pick_surface_format(formats);
  if (!chosen) {
    return make_error("The window's GPU surface offers no colour format");
  }
  target.format = *chosen;

  Result<UniqueRenderPass> clear_pass =
      create_render_pass(target.gpu, target.format.format, true, names.clear_pass);
  if (!clear_pass) {
    return clear_pass.error();
  }
  target.clear_pass = std::move(clear_pass).value();
  // The load pass is optional; begin_frame_pass with clear false needs it.
  if (names.load_pass != nullptr) {
    Result<UniqueRenderPass> load_pass =
        create_render_pass(target.gpu, target.format.format, false, names.load_pass);
    if (!load_pass) {
      return load_pass.error();
    }
    target.load_pass = std::move(load_pass).value();
  }

  VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // RESET_COMMAND_BUFFER lets acquire_frame reset each slot's buffer on its own with
  // vkResetCommandBuffer.
  pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool_info.queueFamilyIndex = target.gpu.queue_family;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkResult status = vkCreateCommandPool(device, &pool_info, nullptr, &pool);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create a command pool: {}", vk_result_text(status)));
  }
  target.command_pool = UniqueCommandPool(device, pool);

  for (FrameSlot& slot : target.slots) {
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    status = vkAllocateCommandBuffers(device, &allocate, &slot.commands);
    if (status != VK_SUCCESS) {
      return make_error(format("Can't allocate a command buffer: {}", vk_result_text(status)));
    }
    name_object(target.gpu, VK_OBJECT_TYPE_COMMAND_BUFFER, slot.commands, names.encoder);
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // Fences start signalled so the first wait_for_frame_slot on each slot returns at once.
    fence_info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    VkFence fence = VK_NULL_HANDLE;
    status = vkCreateFence(device, &fence_info, nullptr, &fence);
    if (status != VK_SUCCESS) {
      return make_error(format("Can't create a fence: {}", vk_result_text(status)));
    }
    slot.in_flight = UniqueFence(device, fence);
    Result<UniqueSemaphore> semaphore = create_semaphore(target.gpu);
    if (!semaphore) {
      return semaphore.error();
    }
    slot.image_acquired = std::move(semaphore).value();
  }

  // A failed first build is a creation error; later rebuilds only log.
  Result<void> built = build_swapchain(target);
  if (!built) {
    return built.error();
  }
  // builds then counts this build plus every rebuild attempt, failed ones included.
  target.builds = 1;
  return {};
}

void rebuild_swapchain(PresentTarget& target) {
  // Waiting for the device ensures no framebuffer, view or image that build_swapchain clears is
  // still in use.
  vkDeviceWaitIdle(target.gpu.handle());
  target.rebuild_needed = false;
  ++target.builds;
  Result<void> built = build_swapchain(target);
  if (!built) {
    // Retried on every frame; said once until it works again.
    if (!target.last_rebuild_failed) {
      log_message(built.error().message);
    }
    target.last_rebuild_failed = true;
    // Clearing everything makes acquire_frame find no swapchain and retry on the next frame.
    target.swapchain.reset();
    target.framebuffers.clear();
    target.views.clear();
    target.images.clear();
  } else {
    target.last_rebuild_failed = false;
  }
}

void wait_for_frame_slot(PresentTarget& target) {
  const VkFence fence = target.slots[target.slot].in_flight.get();
  // UINT64_MAX means no timeout: the call blocks until the slot's last submission has finished.
  vkWaitForFences(target.gpu.handle(), 1, &fence, VK_TRUE, UINT64_MAX);
}

std::optional<AcquiredFrame> acquire_frame(PresentTarget& target) {
  if (target.rebuild_needed || !target.swapchain) {
    rebuild_swapchain(target);
  }
  // Still none after a rebuild: the window is at 0 x 0 or the rebuild failed, and the frame is
  // skipped.
  if (!target.swapchain) {
    return std::nullopt;
  }
  FrameSlot& slot = target.slots[target.slot];
  AcquiredFrame frame;
  // No timeout; the slot's acquire semaphore is signalled when the image is ready, and
  // submit_and_present waits on it.
  const VkResult status =
      vkAcquireNextImageKHR(target.gpu.handle(), target.swapchain.get(), UINT64_MAX,
                            slot.image_acquired.get(), VK_NULL_HANDLE, &frame.image);
  if (status == VK_SUBOPTIMAL_KHR) {
    // The image is usable: draw this frame with it, rebuild before the next.
    target.rebuild_needed = true;
  } else if (status != VK_SUCCESS) {
    rebuild_swapchain(target);
    return std::nullopt;
  }
  frame.commands = slot.commands;
  // framebuffers were built in the same order as images, so the image index selects the matching
  // one.
  frame.framebuffer = target.framebuffers[frame.image].get();
  frame.extent = target.extent;
  // Resetting is valid because the pool allows per-buffer resets, and it needs wait_for_frame_slot
  // to have been called for this slot first.
  vkResetCommandBuffer(frame.commands, 0);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(frame.commands, &begin);
  return frame;
}

void submit_and_present(PresentTarget& target, const AcquiredFrame& frame) {
  const VkDevice device = target.gpu.handle();
  FrameSlot& slot = target.slots[target.slot];
  const VkImage image = target.images[frame.image];

  bool capturing = false;
  // The buffer is reallocated whenever the frame's byte size changes; if allocation fails,
  // capture_requested stays set and the next frame tries again. Example: 800 x 600 needs 1,920,000
  // bytes.
  if (target.capture_requested && target.can_read_back) {
    const VkDeviceSize bytes = VkDeviceSize{frame.extent.width} * frame.extent.height * 4;
    if (target.capture_buffer.size != bytes) {
      target.capture_buffer = GpuBuffer{};
      Result<GpuBuffer> buffer = create_buffer(target.gpu, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                               true, "capture buffer");
      if (buffer) {
        target.capture_buffer = std::move(buffer).value();
      }
    }
    if (target.capture_buffer.size == bytes) {
      capturing = true;
      // The render pass left the image in PRESENT_SRC; it moves to TRANSFER_SRC for the copy and
      // back again, so presentation finds the layout it expects.
      image_barrier(frame.commands, image, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_TRANSFER_READ_BIT);
      VkBufferImageCopy region{};
      region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      // Zero bufferRowLength and bufferImageHeight mean tightly packed rows, the width x 4 stride
      // read_capture assumes.
      region.imageExtent = {frame.extent.width, frame.extent.height, 1};
      vkCmdCopyImageToBuffer(frame.commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                             target.capture_buffer.buffer.get(), 1, &region);
      image_barrier(frame.commands, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0);
      // Makes the transfer's writes visible to host reads once the fence signals.
      VkBufferMemoryBarrier host_barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
      host_barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
      host_barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
      host_barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      host_barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      host_barrier.buffer = target.capture_buffer.buffer.get();
      host_barrier.size = VK_WHOLE_SIZE;
      vkCmdPipelineBarrier(frame.commands, VK_PIPELINE_STAGE_TRANSFER_BIT,
                           VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1, &host_barrier, 0,
                           nullptr);
    }
  }
  vkEndCommandBuffer(frame.commands);

  const VkFence fence = slot.in_flight.get();
  // Reset only now, just before submitting: a frame skipped earlier leaves the fence signalled, so
  // the next wait_for_frame_slot does not block.
  vkResetFences(device, 1, &fence);
  const VkSemaphore acquired = slot.image_acquired.get();
  // Chosen by image index; the present below waits on it.
  const VkSemaphore done = target.render_done[frame.image].get();
  // The submit waits on the acquire semaphore only at colour output, the stage the render passes'
  // dependency starts from.
  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.waitSemaphoreCount = 1;
  submit.pWaitSemaphores = &acquired;
  submit.pWaitDstStageMask = &wait_stage;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &frame.commands;
  submit.signalSemaphoreCount = 1;
  submit.pSignalSemaphores = &done;
  VkResult status = vkQueueSubmit(target.gpu.queue, 1, &submit, fence);
  if (status != VK_SUCCESS) {
    log_message(format("GPU frame submission failed: {}", vk_result_text(status)));
    // The fence will never signal: give the slot a signalled one back.
    vkDeviceWaitIdle(device);
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    fence_info.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    VkFence fresh = VK_NULL_HANDLE;
    if (vkCreateFence(device, &fence_info, nullptr, &fresh) == VK_SUCCESS) {
      slot.in_flight = UniqueFence(device, fresh);
    }
    // The slot index is not advanced on this path, so the next frame reuses this slot with its
    // fresh fence.
    target.rebuild_needed = true;
    return;
  }

  const VkSwapchainKHR swapchain = target.swapchain.get();
  VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  present.waitSemaphoreCount = 1;
  present.pWaitSemaphores = &done;
  present.swapchainCount = 1;
  present.pSwapchains = &swapchain;
  present.pImageIndices = &frame.image;
  status = vkQueuePresentKHR(target.gpu.queue, &present);
  // A suboptimal present still shows the frame, so it counts, but like every non-success result it
  // asks for a rebuild before the next frame.
  if (status == VK_SUCCESS || status == VK_SUBOPTIMAL_KHR) {
    ++target.presented;
  }
  if (status != VK_SUCCESS) {
    target.rebuild_needed = true;
  }

  if (capturing) {
    // Blocks the CPU until this frame is done, so the copy is complete before the mapped buffer is
    // read; only captured frames pay for this.
    vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
    target.capture = read_capture(target, frame.extent);
    target.capture_requested = false;
  }
  // With FRAMES_IN_FLIGHT 2 the slots alternate 0, 1, 0, ...
  target.slot = (target.slot + 1) % FRAMES_IN_FLIGHT;
}

void begin_frame_pass(const PresentTarget& target, const AcquiredFrame& frame, bool clear) {
  const VkClearValue clear_value{{{0.0f, 0.0f, 0.0f, 1.0f}}};
  VkRenderPassBeginInfo pass{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  pass.renderPass = clear ? target.clear_pass.get() : target.load_pass.get();
  pass.framebuffer = frame.framebuffer;
  // The render area is the whole swapchain image; only the clear pass gets a clear value, since
  // the load pass clears nothing.
  pass.renderArea = {{0, 0}, frame.extent};
  if (clear) {
    pass.clearValueCount = 1;
    pass.pClearValues = &clear_value;
  }
  vkCmdBeginRenderPass(frame.commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
}

Result<void> run_one_time_commands(PresentTarget& target,
                                   const std::function<void(VkCommandBuffer)>& record) {
  // Allocates from the frames' pool, submits without a fence and waits for the whole queue to go
  // idle, then frees the buffer whether or not submission succeeded.
  const VkDevice device = target.gpu.handle();
  VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  allocate.commandPool = target.command_pool.get();
  allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocate.commandBufferCount = 1;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkResult status = vkAllocateCommandBuffers(device, &allocate, &commands);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't allocate a command buffer: {}", vk_result_text(status)));
  }
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(commands, &begin);
  record(commands);
  vkEndCommandBuffer(commands);
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  status = vkQueueSubmit(target.gpu.queue, 1, &submit, VK_NULL_HANDLE);
  if (status == VK_SUCCESS) {
    status = vkQueueWaitIdle(target.gpu.queue);
  }
  vkFreeCommandBuffers(device, target.command_pool.get(), 1, &commands);
  if (status != VK_SUCCESS) {
    return make_error(format("GPU upload failed: {}", vk_result_text(status)));
  }
  return {};
}

}  // namespace corvina
