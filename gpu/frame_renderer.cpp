/*
 * Draws an RGB frame into a window each frame, either plainly or through a CRT effect of several
 * float passes, with an optional UI overlay on top. FrameRendererGpu owns every Vulkan object:
 * build_frame_resources makes the frame-sized ones once, and ensure_crt_targets makes the
 * window-sized CRT images on first use and again whenever the swapchain's size changes. Each
 * frame, render_main_window waits for a frame slot and fills that slot's staging and parameter
 * buffers. It then records the upload, the linearize, blur and rows passes, the draw into the
 * swapchain and the overlay, and submits. Per-slot buffers and descriptor sets let the CPU write
 * one frame while the GPU still reads another.
 */
#include "gpu/frame_renderer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <imgui.h>

#include "base/applog.h"
#include "base/text_format.h"
#include "gpu/letterbox.h"
#include "gpu/present_target.h"
#include "gpu/quad_pipeline.h"
#include "gpu/rgb_expand.h"
#include "gpu/ui_layer.h"
#include "gpu/vk_buffer.h"
#include "gpu/vk_image.h"
#include "gpu/vk_descriptors.h"
#include "shaders/crt_blur_frag_spv.h"
#include "shaders/crt_frag_spv.h"
#include "shaders/crt_rows_frag_spv.h"
#include "shaders/frame_frag_spv.h"
#include "shaders/linearize_frag_spv.h"
#include "shaders/quad_vert_spv.h"

namespace corvina {

// Owned through a pointer by FrameRenderer, so a renderer without it (default-built or moved from)
// ignores render, resize and GPU updates.
struct FrameRendererGpu {
  // Nothing may go while the GPU still uses it; the members then go in
  // reverse order, the UI first and the device last.
  ~FrameRendererGpu() { wait_for_gpu_idle(target); }

  // Holds the device, the current frame slot and the clear and load render passes; declared first
  // so it is destroyed last, after everything made from its device.
  PresentTarget target;
  // The frame at its own size in RGBA8, one image for all slots, so each upload must first wait
  // for the previous frame's sampling (record_upload).
  GpuImage frame_texture;
  UniqueSampler frame_sampler;
  UniqueDescriptorSetLayout frame_set_layout;
  UniqueDescriptorSetLayout crt_set_layout;
  UniqueDescriptorPool descriptor_pool;
  // The frame texture and its sampler in bindings 0 and 1; written once, and bound as set 0 by
  // every pipeline that reads the frame.
  VkDescriptorSet frame_set = VK_NULL_HANDLE;
  // The uniform block is rewritten each frame into the buffer of that
  // frame's slot, so a frame still on the GPU never sees a later write.
  std::array<GpuBuffer, FRAMES_IN_FLIGHT> crt_params_buffers;
  // Set 1 of the CRT pipeline layout: bindings 0 and 1 are written at build time, bindings 2 and 3
  // by ensure_crt_targets.
  std::array<VkDescriptorSet, FRAMES_IN_FLIGHT> crt_sets{};
  // Set 0 only (frame_set); used by the plain frame pipeline and the linearize pipeline.
  UniquePipelineLayout frame_pipeline_layout;
  // Sets 0 and 1 (frame_set and one slot's CRT set); used by the CRT, blur and rows pipelines.
  UniquePipelineLayout crt_pipeline_layout;
  UniquePipeline frame_pipeline;
  UniquePipeline crt_pipeline;
  // The CRT shader's first pass: the frame in linear light, one float texel
  // per frame texel, rebuilt each CRT frame after the upload.
  GpuImage linear_texture;
  // Shared by the linearize, blur and rows pipelines and all their framebuffers, which works
  // because all three kinds of image have the same float format.
  UniqueRenderPass linearize_pass;
  UniqueFramebuffer linearize_framebuffer;
  UniquePipeline linearize_pipeline;
  // The CRT shader's blur and rows passes: their pipelines draw into float
  // images like the linearize pass's, so they share its render pass. Their
  // images follow the window's size (the blurred rows are as wide as the
  // window, the row data as tall), rebuilt when the swapchain's size
  // changes, never per frame.
  UniquePipeline crt_blur_pipeline;
  UniquePipeline crt_rows_pipeline;
  GpuImage crt_blurred;
  UniqueFramebuffer crt_blurred_framebuffer;
  GpuImage crt_rows;
  UniqueFramebuffer crt_rows_framebuffer;
  VkExtent2D crt_targets_extent{0, 0};  // 0 x 0: not built
  // Keeps a size whose images failed from being tried again, with its whole-device wait, on every
  // frame; reset to 0 x 0 on the next success.
  VkExtent2D crt_failed_extent{0, 0};   // the size whose images could not be made
  // One persistently mapped upload buffer per frame in flight.
  std::array<GpuBuffer, FRAMES_IN_FLIGHT> staging;
  // Copied into the current slot's uniform buffer each frame; set_crt_settings recomputes it.
  CrtParams crt_params;
  UiLayer ui;
};

namespace {

// Copies the first `pixels` pixels of the staging buffer (whole rows, then
// the start of one more row) into the texture; the rest keeps what it held.
void record_upload(VkCommandBuffer commands, const FrameRendererGpu& gpu, uint32_t slot,
                   uint32_t width, uint32_t height, size_t pixels) {
  const VkImage image = gpu.frame_texture.image.get();
  // Rows wholly covered by `pixels`, capped at the texture's height: with width 320, height 200
  // and 1000 pixels this is 3, and with 70000 pixels it stays 200.
  const uint32_t full_rows = static_cast<uint32_t>(std::min<size_t>(pixels / width, height));
  // A partial row exists only below the last full row: 1000 pixels leave 40 more in row 3, while a
  // full texture ignores any remainder.
  const uint32_t rest = full_rows < height ? static_cast<uint32_t>(pixels % width) : 0;
  std::array<VkBufferImageCopy, 2> regions{};
  uint32_t count = 0;
  if (full_rows > 0) {
    VkBufferImageCopy& region = regions[count++];
    region.bufferOffset = 0;
    // The buffer holds rows of exactly `width` pixels, so both regions use the frame width as
    // their row pitch.
    region.bufferRowLength = width;
    region.bufferImageHeight = height;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, full_rows, 1};
  }
  if (rest > 0) {
    VkBufferImageCopy& region = regions[count++];
    // Starts right after the full rows: 3 rows of 320 pixels at 4 bytes each put it at byte 3840.
    region.bufferOffset = VkDeviceSize{full_rows} * width * 4;
    region.bufferRowLength = width;
    region.bufferImageHeight = height;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {0, static_cast<int32_t>(full_rows), 0};
    region.imageExtent = {rest, 1, 1};
  }
  // Zero pixels means no copy and no barriers, so the texture keeps what it held and stays in its
  // sampled layout.
  if (count == 0) {
    return;
  }
  // The previous frame's fragment shader reads must finish before the copy.
  barrier_to_transfer_write(commands, image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                            VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
  vkCmdCopyBufferToImage(commands, gpu.staging[slot].buffer.get(), image,
                         VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, count, regions.data());
  // Back to the shader-read layout that the next upload's first barrier and every pass sampling
  // the frame expect.
  barrier_transfer_write_to_sampled(commands, image);
}

// Wraps one image view in a single-layer framebuffer for `pass`; `name` serves both the error text
// and the debug name.
Result<UniqueFramebuffer> create_float_framebuffer(const GpuDevice& device, VkRenderPass pass,
                                                   VkImageView view, uint32_t width,
                                                   uint32_t height, const char* name) {
  VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  info.renderPass = pass;
  info.attachmentCount = 1;
  info.pAttachments = &view;
  info.width = width;
  info.height = height;
  info.layers = 1;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  const VkResult status = vkCreateFramebuffer(device.handle(), &info, nullptr, &framebuffer);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", name, vk_result_text(status)));
  }
  name_object(device, VK_OBJECT_TYPE_FRAMEBUFFER, framebuffer, name);
  return UniqueFramebuffer(device.handle(), framebuffer);
}

// The float image, render pass, framebuffer and pipeline of the pass that
// puts the frame into linear light for the CRT shader.
Result<void> build_linearize_pass(FrameRendererGpu& gpu, VkShaderModule vertex, uint32_t width,
                                  uint32_t height) {
  const GpuDevice& device = gpu.target.gpu;
  const VkDevice handle = device.handle();
  constexpr VkFormat format_linear = VK_FORMAT_R32G32B32A32_SFLOAT;
  // Frame-sized 32-bit float RGBA; drawn into by this pass and sampled by the CRT passes, hence
  // both usages.
  Result<GpuImage> image = create_image(device, width, height, format_linear,
                                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                        "linear frame texture");
  if (!image) {
    return image.error();
  }
  gpu.linear_texture = std::move(image).value();

  VkAttachmentDescription attachment{};
  attachment.format = format_linear;
  attachment.samples = VK_SAMPLE_COUNT_1_BIT;
  attachment.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;  // every texel is written
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // An undefined start lets the old contents be dropped on each pass, as every texel is rewritten;
  // the final layout leaves the image ready to sample with no separate barrier.
  attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  attachment.finalLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &reference;
  // In: the previous CRT frame's reads are done before the image is
  // rewritten. Out: the CRT pass reads what this pass wrote.
  std::array<VkSubpassDependency, 2> dependencies{};
  dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
  dependencies[0].dstSubpass = 0;
  dependencies[0].srcStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
  dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dependencies[0].srcAccessMask = 0;
  dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dependencies[1].srcSubpass = 0;
  dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
  dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  dependencies[1].dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
  dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  dependencies[1].dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
  VkRenderPassCreateInfo pass_info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  pass_info.attachmentCount = 1;
  pass_info.pAttachments = &attachment;
  pass_info.subpassCount = 1;
  pass_info.pSubpasses = &subpass;
  pass_info.dependencyCount = static_cast<uint32_t>(dependencies.size());
  pass_info.pDependencies = dependencies.data();
  VkRenderPass pass = VK_NULL_HANDLE;
  VkResult status = vkCreateRenderPass(handle, &pass_info, nullptr, &pass);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the linearize pass: {}", vk_result_text(status)));
  }
  // Stored in gpu before the next step can fail, so every early return leaves it owned and
  // destroyed with the rest.
  gpu.linearize_pass = UniqueRenderPass(handle, pass);
  name_object(device, VK_OBJECT_TYPE_RENDER_PASS, pass, "linearize pass");

  Result<UniqueFramebuffer> framebuffer = create_float_framebuffer(
      device, pass, gpu.linear_texture.view.get(), width, height, "linearize framebuffer");
  if (!framebuffer) {
    return framebuffer.error();
  }
  gpu.linearize_framebuffer = std::move(framebuffer).value();

  // The fragment module is a local: once a pipeline is created it no longer needs its shader
  // modules, so the module goes when this function returns.
  Result<UniqueShaderModule> fragment =
      create_shader_module(device, linearize_frag_spv, sizeof(linearize_frag_spv), "linearize shader");
  if (!fragment) {
    return fragment.error();
  }
  // Built on the frame pipeline layout, so the shader reads the frame through frame_set; that
  // layout must already exist when this runs.
  Result<UniquePipeline> pipeline =
      create_quad_pipeline(device, gpu.frame_pipeline_layout.get(), vertex, "vs_main",
                           fragment.value().get(), "fs_main", pass, "linearize pipeline");
  if (!pipeline) {
    return pipeline.error();
  }
  gpu.linearize_pipeline = std::move(pipeline).value();
  return {};
}

// One quad drawn into a float image with the shared float render pass.
struct FloatPass {
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  VkExtent2D size{};
  VkViewport viewport{};
  VkRect2D scissor{};
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  // Not owning: the array it points at must live until record_float_pass has recorded the binding.
  std::span<const VkDescriptorSet> sets;
};

// Every float pass begins linearize_pass, so each framebuffer given here must hold a single image
// of that pass's float format.
void record_float_pass(VkCommandBuffer commands, const FrameRendererGpu& gpu, const FloatPass& draw) {
  VkRenderPassBeginInfo pass{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  pass.renderPass = gpu.linearize_pass.get();
  pass.framebuffer = draw.framebuffer;
  pass.renderArea = {{0, 0}, draw.size};
  vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
  vkCmdSetViewport(commands, 0, 1, &draw.viewport);
  vkCmdSetScissor(commands, 0, 1, &draw.scissor);
  vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, draw.pipeline);
  vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, draw.layout, 0,
                          static_cast<uint32_t>(draw.sets.size()), draw.sets.data(), 0, nullptr);
  // Four vertices for the quad pipeline's quad, with no vertex buffer bound.
  vkCmdDraw(commands, 4, 1, 0, 0);
  vkCmdEndRenderPass(commands);
}

void record_linearize_pass(VkCommandBuffer commands, const FrameRendererGpu& gpu, uint32_t width,
                           uint32_t height) {
  FloatPass draw;
  draw.framebuffer = gpu.linearize_framebuffer.get();
  draw.size = {width, height};
  // Frame-sized viewport and scissor: each texel of the linear image gets exactly one fragment.
  draw.viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
  draw.scissor = {{0, 0}, {width, height}};
  draw.pipeline = gpu.linearize_pipeline.get();
  draw.layout = gpu.frame_pipeline_layout.get();
  // Only set 0, as the linearize pipeline uses the frame pipeline layout.
  draw.sets = std::span<const VkDescriptorSet>(&gpu.frame_set, 1);
  record_float_pass(commands, gpu, draw);
}

// The blur pass (window columns x frame rows) and the rows pass (2 x window
// rows), each with the picture's viewport along the axis it keeps.
void record_crt_passes(VkCommandBuffer commands, const FrameRendererGpu& gpu, uint32_t slot,
                       const Letterbox& box, uint32_t frame_height) {
  // Set 0 the frame, set 1 this slot's CRT set, as crt_pipeline_layout orders them; the array
  // lives until both passes are recorded, since both spans point into it.
  const std::array<VkDescriptorSet, 2> sets{gpu.frame_set, gpu.crt_sets[slot]};
  FloatPass blur;
  blur.framebuffer = gpu.crt_blurred_framebuffer.get();
  blur.size = {gpu.crt_targets_extent.width, frame_height};
  // Across, the viewport and scissor are the letterbox's, so blurred columns line up with the
  // window columns the final draw covers; down, it spans the frame rows unchanged.
  blur.viewport = {box.x, 0.0f, box.width, static_cast<float>(frame_height), 0.0f, 1.0f};
  blur.scissor = {{static_cast<int32_t>(box.scissor_x), 0}, {box.scissor_width, frame_height}};
  blur.pipeline = gpu.crt_blur_pipeline.get();
  blur.layout = gpu.crt_pipeline_layout.get();
  blur.sets = sets;
  record_float_pass(commands, gpu, blur);

  // The copy keeps the layout and the sets; only target, size, viewport, scissor and pipeline
  // change.
  FloatPass rows = blur;
  rows.framebuffer = gpu.crt_rows_framebuffer.get();
  rows.size = {2, gpu.crt_targets_extent.height};
  // Two texels across, one row per window row, with the viewport placed where the letterboxed
  // picture's rows fall.
  rows.viewport = {0.0f, box.y, 2.0f, box.height, 0.0f, 1.0f};
  rows.scissor = {{0, static_cast<int32_t>(box.scissor_y)}, {2, box.scissor_height}};
  rows.pipeline = gpu.crt_rows_pipeline.get();
  record_float_pass(commands, gpu, rows);
}

// (Re)builds the blur and rows images for a window of `extent` and points
// both CRT bind groups at them. Waits for the GPU first: frames still in
// flight may read the old images.
Result<void> ensure_crt_targets(FrameRendererGpu& gpu, VkExtent2D extent, uint32_t frame_height) {
  // Only a change of window size rebuilds anything.
  if (gpu.crt_targets_extent.width == extent.width &&
      gpu.crt_targets_extent.height == extent.height) {
    return {};
  }
  const GpuDevice& device = gpu.target.gpu;
  // A whole-device wait rather than a per-slot one: frames of any slot may still read the images
  // about to be released.
  vkDeviceWaitIdle(device.handle());
  // Marked unbuilt before anything is released, so a failure below leaves 0 x 0 and
  // render_main_window draws without the CRT passes.
  gpu.crt_targets_extent = {0, 0};
  // Framebuffers go before the images whose views they hold.
  gpu.crt_blurred_framebuffer = UniqueFramebuffer();
  gpu.crt_rows_framebuffer = UniqueFramebuffer();
  gpu.crt_blurred = GpuImage();
  gpu.crt_rows = GpuImage();
  constexpr VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
  // Window-wide and frame-tall: a 1920 x 1080 window over a 320 x 200 frame gives a 1920 x 200
  // image.
  Result<GpuImage> blurred = create_image(device, extent.width, frame_height,
                                          VK_FORMAT_R32G32B32A32_SFLOAT, usage, "crt blurred rows");
  if (!blurred) {
    return blurred.error();
  }
  gpu.crt_blurred = std::move(blurred).value();
  // Two texels per window row: a 1080-row window gives a 2 x 1080 image.
  Result<GpuImage> rows = create_image(device, 2, extent.height, VK_FORMAT_R32G32B32A32_SFLOAT,
                                       usage, "crt row data");
  if (!rows) {
    return rows.error();
  }
  gpu.crt_rows = std::move(rows).value();
  Result<UniqueFramebuffer> blurred_framebuffer =
      create_float_framebuffer(device, gpu.linearize_pass.get(), gpu.crt_blurred.view.get(),
                               extent.width, frame_height, "crt blurred rows framebuffer");
  if (!blurred_framebuffer) {
    return blurred_framebuffer.error();
  }
  gpu.crt_blurred_framebuffer = std::move(blurred_framebuffer).value();
  Result<UniqueFramebuffer> rows_framebuffer =
      create_float_framebuffer(device, gpu.linearize_pass.get(), gpu.crt_rows.view.get(), 2,
                               extent.height, "crt row data framebuffer");
  if (!rows_framebuffer) {
    return rows_framebuffer.error();
  }
  gpu.crt_rows_framebuffer = std::move(rows_framebuffer).value();

  const VkDescriptorImageInfo blurred_info{VK_NULL_HANDLE, gpu.crt_blurred.view.get(),
                                           VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkDescriptorImageInfo rows_info{VK_NULL_HANDLE, gpu.crt_rows.view.get(),
                                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  // Both slots' sets get the same two images at bindings 2 and 3; they can be updated here because
  // the wait above left no frame using them.
  for (VkDescriptorSet set : gpu.crt_sets) {
    std::array<VkWriteDescriptorSet, 2> writes{};
    for (size_t i = 0; i < writes.size(); ++i) {
      writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
      writes[i].dstSet = set;
      writes[i].dstBinding = static_cast<uint32_t>(2 + i);
      writes[i].descriptorCount = 1;
      writes[i].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    }
    writes[0].pImageInfo = &blurred_info;
    writes[1].pImageInfo = &rows_info;
    vkUpdateDescriptorSets(device.handle(), static_cast<uint32_t>(writes.size()), writes.data(), 0,
                           nullptr);
  }
  // Set only after every step succeeded; render_main_window compares this with the frame's extent
  // before drawing the CRT path.
  gpu.crt_targets_extent = extent;
  return {};
}

// Builds everything that depends only on the frame's size and leaves the window-sized CRT images
// to ensure_crt_targets. The steps run in this order because later ones use earlier handles: the
// frame layout before frame_set, the frame pipeline layout before the linearize pipeline, the CRT
// set layout before the CRT pipeline layout. On an error it returns at once, leaving whatever was
// built in gpu to be destroyed with it.
Result<void> build_frame_resources(FrameRendererGpu& gpu, uint32_t width, uint32_t height) {
  const GpuDevice& device = gpu.target.gpu;
  const VkDevice handle = device.handle();

  // Receives each frame's upload and is sampled through frame_set.
  Result<GpuImage> texture = create_image(device, width, height, VK_FORMAT_R8G8B8A8_UNORM,
                                          VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                          "frame texture");
  if (!texture) {
    return texture.error();
  }
  gpu.frame_texture = std::move(texture).value();

  Result<UniqueSampler> frame_sampler =
      create_clamped_sampler(device, VK_FILTER_NEAREST, 32.0f, "frame sampler");
  if (!frame_sampler) {
    return frame_sampler.error();
  }
  gpu.frame_sampler = std::move(frame_sampler).value();
  const VkSampler sampler = gpu.frame_sampler.get();

  // The vertex module serves all five pipelines made below and lives until this function returns.
  Result<UniqueShaderModule> vertex =
      create_shader_module(device, quad_vert_spv, sizeof(quad_vert_spv), "quad vertex shader");
  if (!vertex) {
    return vertex.error();
  }
  Result<UniqueShaderModule> frame_shader =
      create_shader_module(device, frame_frag_spv, sizeof(frame_frag_spv), "frame shader");
  if (!frame_shader) {
    return frame_shader.error();
  }

  const std::array<VkDescriptorSetLayoutBinding, 2> frame_bindings{{
      {0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
      {1, VK_DESCRIPTOR_TYPE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
  }};
  Result<UniqueDescriptorSetLayout> frame_layout =
      create_set_layout(device, frame_bindings, "frame bind group layout");
  if (!frame_layout) {
    return frame_layout.error();
  }
  gpu.frame_set_layout = std::move(frame_layout).value();

  // One sampled image for frame_set plus three per CRT set (bindings 1 to 3), one sampler, and one
  // uniform buffer per CRT set: with two frames in flight that is 7 sampled images over 3 sets.
  const std::array<VkDescriptorPoolSize, 3> pool_sizes{{
      {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1 + 3 * FRAMES_IN_FLIGHT},
      {VK_DESCRIPTOR_TYPE_SAMPLER, 1},
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, FRAMES_IN_FLIGHT},
  }};
  VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  pool_info.maxSets = 1 + FRAMES_IN_FLIGHT;
  pool_info.poolSizeCount = static_cast<uint32_t>(pool_sizes.size());
  pool_info.pPoolSizes = pool_sizes.data();
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkResult status = vkCreateDescriptorPool(handle, &pool_info, nullptr, &pool);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the descriptor pool: {}", vk_result_text(status)));
  }
  gpu.descriptor_pool = UniqueDescriptorPool(handle, pool);

  const VkDescriptorSetLayout frame_set_layout = gpu.frame_set_layout.get();
  VkDescriptorSetAllocateInfo set_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  set_info.descriptorPool = pool;
  set_info.descriptorSetCount = 1;
  set_info.pSetLayouts = &frame_set_layout;
  // set_info is reused below for the CRT sets with only pSetLayouts changed.
  status = vkAllocateDescriptorSets(handle, &set_info, &gpu.frame_set);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the frame bind group: {}", vk_result_text(status)));
  }
  name_object(device, VK_OBJECT_TYPE_DESCRIPTOR_SET, gpu.frame_set, "frame bind group");
  // The image and the sampler sit in separate bindings, 0 and 1, as frame_bindings declares them.
  const VkDescriptorImageInfo image_info{VK_NULL_HANDLE, gpu.frame_texture.view.get(),
                                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkDescriptorImageInfo sampler_descriptor{sampler, VK_NULL_HANDLE,
                                                 VK_IMAGE_LAYOUT_UNDEFINED};
  std::array<VkWriteDescriptorSet, 2> writes{};
  writes[0].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  writes[0].dstSet = gpu.frame_set;
  writes[0].dstBinding = 0;
  writes[0].descriptorCount = 1;
  writes[0].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  writes[0].pImageInfo = &image_info;
  writes[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  writes[1].dstSet = gpu.frame_set;
  writes[1].dstBinding = 1;
  writes[1].descriptorCount = 1;
  writes[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
  writes[1].pImageInfo = &sampler_descriptor;
  vkUpdateDescriptorSets(handle, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);

  const std::array<VkDescriptorSetLayout, 1> frame_sets{frame_set_layout};
  Result<UniquePipelineLayout> frame_pipeline_layout =
      create_pipeline_layout(device, frame_sets, {}, "frame pipeline layout");
  if (!frame_pipeline_layout) {
    return frame_pipeline_layout.error();
  }
  gpu.frame_pipeline_layout = std::move(frame_pipeline_layout).value();
  // The frame and CRT pipelines draw in the target's clear pass; the blur and rows pipelines below
  // draw in linearize_pass.
  Result<UniquePipeline> frame_pipeline = create_quad_pipeline(
      device, gpu.frame_pipeline_layout.get(), vertex.value().get(), "vs_main",
      frame_shader.value().get(), "fs_main", gpu.target.clear_pass.get(), "frame pipeline");
  if (!frame_pipeline) {
    return frame_pipeline.error();
  }
  gpu.frame_pipeline = std::move(frame_pipeline).value();

  // Needs frame_pipeline_layout, built just above.
  Result<void> linearize = build_linearize_pass(gpu, vertex.value().get(), width, height);
  if (!linearize) {
    return linearize.error();
  }

  // The CRT parameter block, its group layout, bind groups and pipeline.
  for (uint32_t slot = 0; slot < FRAMES_IN_FLIGHT; ++slot) {
    Result<GpuBuffer> buffer = create_buffer(device, sizeof(CrtParams),
                                             VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true,
                                             "crt params buffer");
    if (!buffer) {
      return buffer.error();
    }
    gpu.crt_params_buffers[slot] = std::move(buffer).value();
    // Filled with the parameters create_frame_renderer computed, so each buffer holds a whole
    // block before its first frame.
    std::memcpy(gpu.crt_params_buffers[slot].mapped, &gpu.crt_params, sizeof(CrtParams));
  }
  // Parameters, the linear frame, the blurred rows and the row data (the
  // last two written when the window's size is known).
  const std::array<VkDescriptorSetLayoutBinding, 4> crt_bindings{{
      {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
      {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
      {2, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
      {3, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
  }};
  Result<UniqueDescriptorSetLayout> crt_layout =
      create_set_layout(device, crt_bindings, "crt params bind group layout");
  if (!crt_layout) {
    return crt_layout.error();
  }
  gpu.crt_set_layout = std::move(crt_layout).value();
  for (uint32_t slot = 0; slot < FRAMES_IN_FLIGHT; ++slot) {
    const VkDescriptorSetLayout crt_set_layout = gpu.crt_set_layout.get();
    // Same pool and a count of 1; only the layout changes, and the local it points at lives
    // through each allocation.
    set_info.pSetLayouts = &crt_set_layout;
    status = vkAllocateDescriptorSets(handle, &set_info, &gpu.crt_sets[slot]);
    if (status != VK_SUCCESS) {
      return make_error(format("Can't create the crt params bind group: {}", vk_result_text(status)));
    }
    name_object(device, VK_OBJECT_TYPE_DESCRIPTOR_SET, gpu.crt_sets[slot], "crt params bind group");
    const VkDescriptorBufferInfo buffer_info{gpu.crt_params_buffers[slot].buffer.get(), 0,
                                             sizeof(CrtParams)};
    const VkDescriptorImageInfo linear_info{VK_NULL_HANDLE, gpu.linear_texture.view.get(),
                                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    std::array<VkWriteDescriptorSet, 2> crt_writes{};
    crt_writes[0].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    crt_writes[0].dstSet = gpu.crt_sets[slot];
    crt_writes[0].dstBinding = 0;
    crt_writes[0].descriptorCount = 1;
    crt_writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    crt_writes[0].pBufferInfo = &buffer_info;
    crt_writes[1].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    crt_writes[1].dstSet = gpu.crt_sets[slot];
    crt_writes[1].dstBinding = 1;
    crt_writes[1].descriptorCount = 1;
    crt_writes[1].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    crt_writes[1].pImageInfo = &linear_info;
    // Bindings 2 and 3 stay unwritten until ensure_crt_targets succeeds, and no CRT pass is
    // recorded before then.
    vkUpdateDescriptorSets(handle, 2, crt_writes.data(), 0, nullptr);
  }
  Result<UniqueShaderModule> crt_shader =
      create_shader_module(device, crt_frag_spv, sizeof(crt_frag_spv), "crt shader");
  if (!crt_shader) {
    return crt_shader.error();
  }
  // Set 0 is the frame layout, so frame_set binds to the CRT pipelines unchanged, next to one
  // slot's CRT set.
  const std::array<VkDescriptorSetLayout, 2> crt_sets{frame_set_layout, gpu.crt_set_layout.get()};
  Result<UniquePipelineLayout> crt_pipeline_layout =
      create_pipeline_layout(device, crt_sets, {}, "crt pipeline layout");
  if (!crt_pipeline_layout) {
    return crt_pipeline_layout.error();
  }
  gpu.crt_pipeline_layout = std::move(crt_pipeline_layout).value();
  Result<UniquePipeline> crt_pipeline = create_quad_pipeline(
      device, gpu.crt_pipeline_layout.get(), vertex.value().get(), "vs_main",
      crt_shader.value().get(), "fs_main", gpu.target.clear_pass.get(), "crt pipeline");
  if (!crt_pipeline) {
    return crt_pipeline.error();
  }
  gpu.crt_pipeline = std::move(crt_pipeline).value();
  Result<UniqueShaderModule> blur_shader =
      create_shader_module(device, crt_blur_frag_spv, sizeof(crt_blur_frag_spv), "crt blur shader");
  if (!blur_shader) {
    return blur_shader.error();
  }
  Result<UniquePipeline> blur_pipeline = create_quad_pipeline(
      device, gpu.crt_pipeline_layout.get(), vertex.value().get(), "vs_main",
      blur_shader.value().get(), "fs_main", gpu.linearize_pass.get(), "crt blur pipeline");
  if (!blur_pipeline) {
    return blur_pipeline.error();
  }
  gpu.crt_blur_pipeline = std::move(blur_pipeline).value();
  Result<UniqueShaderModule> rows_shader =
      create_shader_module(device, crt_rows_frag_spv, sizeof(crt_rows_frag_spv), "crt rows shader");
  if (!rows_shader) {
    return rows_shader.error();
  }
  Result<UniquePipeline> rows_pipeline = create_quad_pipeline(
      device, gpu.crt_pipeline_layout.get(), vertex.value().get(), "vs_main",
      rows_shader.value().get(), "fs_main", gpu.linearize_pass.get(), "crt rows pipeline");
  if (!rows_pipeline) {
    return rows_pipeline.error();
  }
  gpu.crt_rows_pipeline = std::move(rows_pipeline).value();

  // Computed in 64 bits: width * height * 4 in 32-bit arithmetic would wrap for large frames, for
  // example 32768 x 32768.
  const VkDeviceSize staging_bytes = VkDeviceSize{width} * height * 4;
  // One mapped buffer per slot, so the CPU can fill one while another slot's copy may still be
  // pending.
  for (GpuBuffer& staging : gpu.staging) {
    Result<GpuBuffer> buffer = create_buffer(device, staging_bytes,
                                             VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true,
                                             "frame staging buffer");
    if (!buffer) {
      return buffer.error();
    }
    staging = std::move(buffer).value();
  }

  // The texture starts as transparent black, ready to be sampled.
  const VkImage image = gpu.frame_texture.image.get();
  // Leaves the texture in the layout that record_upload's first barrier starts from, and makes a
  // first frame with no pixels show transparent black.
  return run_one_time_commands(gpu.target, [image](VkCommandBuffer commands) {
    barrier_to_transfer_write(commands, image, VK_IMAGE_LAYOUT_UNDEFINED,
                              VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
    const VkClearColorValue clear{{0.0f, 0.0f, 0.0f, 0.0f}};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
    barrier_transfer_write_to_sampled(commands, image);
  });
}

}  // namespace

// Defaulted here, where FrameRendererGpu is a complete type, so the owning pointer can destroy it.
FrameRenderer::FrameRenderer() = default;
FrameRenderer::FrameRenderer(FrameRenderer&&) noexcept = default;
FrameRenderer& FrameRenderer::operator=(FrameRenderer&&) noexcept = default;
FrameRenderer::~FrameRenderer() = default;

Result<FrameRenderer> create_frame_renderer(const GpuInstance& instance, SDL_Window* window,
                                            uint32_t frame_width, uint32_t frame_height,
                                            const UiFontSetup& fonts) {
  // A zero side would have record_upload divide by a width of zero and ask for empty images.
  if (frame_width == 0 || frame_height == 0) {
    return make_error("The frame renderer needs a frame of at least 1 x 1 pixels");
  }
  FrameRenderer renderer;
  renderer.frame_width = frame_width;
  renderer.frame_height = frame_height;
  renderer.gpu = std::make_unique<FrameRendererGpu>();
  FrameRendererGpu& gpu = *renderer.gpu;
  // Computed before the resources, whose CRT buffers copy it when they are created;
  // renderer.crt_settings still holds its defaults here.
  gpu.crt_params = make_crt_params(renderer.crt_settings, frame_width, frame_height);

  const PresentTargetNames names{"corvina device", "frame pass", "ui overlay pass",
                                 "frame encoder"};
  // The target supplies the device and the render passes every later step uses, so it comes first.
  Result<void> target = create_present_target(gpu.target, instance, window,
                                              PowerPreference::high_performance, names);
  if (!target) {
    return target.error();
  }
  Result<void> resources = build_frame_resources(gpu, frame_width, frame_height);
  if (!resources) {
    return resources.error();
  }
  // Built last, after the target whose load pass it is made for.
  Result<void> ui = create_ui_layer(gpu.ui, gpu.target, gpu.target.load_pass.get(), fonts);
  if (!ui) {
    return ui.error();
  }
  // Only the pointer moves, so the Vulkan objects behind it keep their addresses.
  return renderer;
}

// Takes effect on the next render_main_window, which copies crt_params into that frame's uniform
// buffer; without GPU state only the settings are kept.
void set_crt_settings(FrameRenderer& renderer, const CrtSettings& settings) {
  renderer.crt_settings = settings;
  if (renderer.gpu) {
    renderer.gpu->crt_params =
        make_crt_params(settings, renderer.frame_width, renderer.frame_height);
  }
}

// The CRT images follow on the next frame, when ensure_crt_targets sees the new extent.
void resize_frame_renderer(FrameRenderer& renderer) {
  if (renderer.gpu) {
    rebuild_swapchain(renderer.gpu->target);
  }
}

void render_main_window(FrameRenderer& renderer, std::span<const uint8_t> rgb,
                        const UiCallback& ui) {
  if (!renderer.gpu) {
    return;
  }
  FrameRendererGpu& gpu = *renderer.gpu;
  PresentTarget& target = gpu.target;
  // Waiting first means the GPU is done with this slot, so its staging and parameter buffers can
  // be overwritten below.
  wait_for_frame_slot(target);
  const uint32_t slot = target.slot;

  GpuBuffer& staging = gpu.staging[slot];
  // The returned count becomes the number of pixels record_upload copies; a short `rgb` leaves the
  // rest of the texture as it was.
  const size_t pixels = expand_rgb_to_rgba(
      rgb, std::span<uint8_t>(static_cast<uint8_t*>(staging.mapped), staging.size));
  std::memcpy(gpu.crt_params_buffers[slot].mapped, &gpu.crt_params, sizeof(CrtParams));

  // When no frame is acquired, nothing is recorded or submitted this time.
  const std::optional<AcquiredFrame> frame = acquire_frame(target);
  if (!frame) {
    return;
  }
  const VkCommandBuffer commands = frame->commands;
  // Recorded before any render pass begins, since a copy cannot run inside one.
  record_upload(commands, gpu, slot, renderer.frame_width, renderer.frame_height, pixels);
  const Letterbox box = compute_letterbox(frame->extent.width, frame->extent.height,
                                          renderer.frame_width, renderer.frame_height);
  // The CRT path needs a visible picture; otherwise no pass reads or writes the CRT images.
  bool crt = renderer.crt_enabled && box.visible;
  // A size that failed before is not tried again, since each try waits for the whole device; any
  // other size tries again.
  if (crt && !(gpu.crt_failed_extent.width == frame->extent.width &&
               gpu.crt_failed_extent.height == frame->extent.height)) {
    Result<void> targets = ensure_crt_targets(gpu, frame->extent, renderer.frame_height);
    if (!targets) {
      // Shown without the CRT effect until the window's size changes.
      log_message(targets.error().message);
      gpu.crt_failed_extent = frame->extent;
    } else {
      gpu.crt_failed_extent = {0, 0};
    }
  }
  // After a failure crt_targets_extent is 0 x 0, so this falls back to the plain frame pipeline.
  crt = crt && gpu.crt_targets_extent.width == frame->extent.width &&
        gpu.crt_targets_extent.height == frame->extent.height;
  if (crt) {
    // Recorded before the swapchain pass, since render passes cannot nest; the final CRT draw
    // samples what they write.
    record_linearize_pass(commands, gpu, renderer.frame_width, renderer.frame_height);
    record_crt_passes(commands, gpu, slot, box, renderer.frame_height);
  }

  begin_frame_pass(target, *frame, true);
  // With no visible picture the pass still begins and ends, with nothing drawn in it.
  if (box.visible) {
    const VkViewport viewport{box.x, box.y, box.width, box.height, 0.0f, 1.0f};
    const VkRect2D scissor{{static_cast<int32_t>(box.scissor_x), static_cast<int32_t>(box.scissor_y)},
                           {box.scissor_width, box.scissor_height}};
    vkCmdSetViewport(commands, 0, 1, &viewport);
    vkCmdSetScissor(commands, 0, 1, &scissor);
    // Both paths draw the same quad inside the letterbox; only the pipeline and the bound sets
    // differ.
    if (crt) {
      vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, gpu.crt_pipeline.get());
      const std::array<VkDescriptorSet, 2> sets{gpu.frame_set, gpu.crt_sets[slot]};
      vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                              gpu.crt_pipeline_layout.get(), 0, 2, sets.data(), 0, nullptr);
    } else {
      vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, gpu.frame_pipeline.get());
      vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                              gpu.frame_pipeline_layout.get(), 0, 1, &gpu.frame_set, 0, nullptr);
    }
    vkCmdDraw(commands, 4, 1, 0, 0);
  }
  // Ends the picture's pass in every case, whether or not anything was drawn.
  vkCmdEndRenderPass(commands);

  // The overlay is recorded after the picture, so a change the callable
  // makes to crt_enabled or the settings shows from the next frame on.
  if (ui) {
    ImDrawData* draw_data = run_ui_frame(gpu.ui, ui);
    // The overlay gets its own pass, begun only after the picture's pass has ended.
    begin_frame_pass(target, *frame, false);
    draw_ui(gpu.ui, draw_data, commands);
    vkCmdEndRenderPass(commands);
  }
  submit_and_present(target, *frame);
}

// A renderer without GPU state passes a null pointer on.
RendererParts renderer_parts(const FrameRenderer& renderer) {
  return parts_of(renderer.gpu.get());
}

}  // namespace corvina
