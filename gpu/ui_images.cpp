/*
 * Keeps textures for ImGui windows, from upload to release, and reroutes their draw commands.
 * create_ui_images builds the shared sampler, descriptor layout and pool, push-constant layout and
 * pipeline once. upload_ui_image copies pixels through a staging buffer into a sampled image and
 * hands out that image's descriptor set as its texture id. release_ui_image frees an image after
 * the device is idle. For each frame, route_ui_images stores the command buffer and draw data in
 * UiImages and turns matching draw commands into callbacks; the back end then calls draw_ui_image
 * for them while it records.
 */
#include "gpu/ui_images.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/text_format.h"
#include "gpu/vk_buffer.h"
#include "gpu/vk_descriptors.h"
#include "gpu/vk_pipeline.h"
#include "shaders/ui_image_frag_spv.h"
#include "shaders/ui_image_vert_spv.h"

namespace corvina {

namespace {

// The descriptor set handle itself is the texture id, so an id maps back to its image by comparing
// handles; no separate table is kept.
ImTextureID texture_id(VkDescriptorSet set) { return reinterpret_cast<ImTextureID>(set); }

// Linear search over at most MAX_UI_IMAGES entries; returns null for any id not uploaded here.
const UiImage* find_image(const UiImages& images, ImTextureID id) {
  for (const std::unique_ptr<UiImage>& image : images.images) {
    if (texture_id(image->descriptor_set) == id) {
      return image.get();
    }
  }
  return nullptr;
}

// Called by the back end in place of a draw command that names one of our
// images. Mirrors the back end's own projection and scissor arithmetic.
void draw_ui_image(const ImDrawList*, const ImDrawCmd* command) {
  // UserCallbackData points into images.draws for this frame; route_ui_images reserved that vector
  // up front, so the pointer has not moved.
  const UiImageDraw& draw = *static_cast<const UiImageDraw*>(command->UserCallbackData);
  const UiImages& images = *draw.images;
  const ImDrawData& data = *images.draw_data;
  const VkCommandBuffer commands = images.commands;
  const float fb_width = data.DisplaySize.x * data.FramebufferScale.x;
  const float fb_height = data.DisplaySize.y * data.FramebufferScale.y;

  // ClipRect is in display coordinates; subtracting DisplayPos and scaling gives pixels. With
  // ClipRect.x 110, DisplayPos.x 10 and scale 2, the result is 200.
  ImVec2 clip_min((command->ClipRect.x - data.DisplayPos.x) * data.FramebufferScale.x,
                  (command->ClipRect.y - data.DisplayPos.y) * data.FramebufferScale.y);
  ImVec2 clip_max((command->ClipRect.z - data.DisplayPos.x) * data.FramebufferScale.x,
                  (command->ClipRect.w - data.DisplayPos.y) * data.FramebufferScale.y);
  // Clamped to the framebuffer because a scissor offset may not be negative. A command clipped to
  // nothing returns early, which also keeps the unsigned extents below from wrapping.
  clip_min.x = std::max(clip_min.x, 0.0f);
  clip_min.y = std::max(clip_min.y, 0.0f);
  clip_max.x = std::min(clip_max.x, fb_width);
  clip_max.y = std::min(clip_max.y, fb_height);
  if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) {
    return;
  }
  const VkRect2D scissor{{static_cast<int32_t>(clip_min.x), static_cast<int32_t>(clip_min.y)},
                         {static_cast<uint32_t>(clip_max.x - clip_min.x),
                          static_cast<uint32_t>(clip_max.y - clip_min.y)}};

  // Replaces the back end's pipeline for this one command; the reset marker that route_ui_images
  // inserts after it restores the back end's state.
  vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, images.pipeline.get());
  vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, images.pipeline_layout.get(),
                          0, 1, &draw.descriptor_set, 0, nullptr);
  std::array<float, 4> projection{};
  // Maps display coordinates to clip space as x * 2/width - 1 - pos.x * 2/width. With DisplayPos 0
  // and width 800, x 0 maps to -1 and x 800 maps to 1. The vertex shader reads these four floats
  // as push constants.
  projection[0] = 2.0f / data.DisplaySize.x;
  projection[1] = 2.0f / data.DisplaySize.y;
  projection[2] = -1.0f - data.DisplayPos.x * projection[0];
  projection[3] = -1.0f - data.DisplayPos.y * projection[1];
  vkCmdPushConstants(commands, images.pipeline_layout.get(), VK_SHADER_STAGE_VERTEX_BIT, 0,
                     sizeof(projection), projection.data());
  vkCmdSetScissor(commands, 0, 1, &scissor);
  // Draws from the vertex and index buffers the back end bound, which hold every list's data back
  // to back. The command's list-local offsets therefore gain the totals of the earlier lists.
  vkCmdDrawIndexed(commands, command->ElemCount, 1, command->IdxOffset + draw.global_index_offset,
                   static_cast<int32_t>(command->VtxOffset + draw.global_vertex_offset), 0);
}

Result<UniquePipeline> create_ui_image_pipeline(const GpuDevice& gpu, VkPipelineLayout layout,
                                                VkRenderPass render_pass) {
  Result<UniqueShaderModule> vertex = create_shader_module(gpu, ui_image_vert_spv,
                                                           sizeof(ui_image_vert_spv),
                                                           "ui image vertex shader");
  if (!vertex) {
    return vertex.error();
  }
  Result<UniqueShaderModule> fragment = create_shader_module(gpu, ui_image_frag_spv,
                                                             sizeof(ui_image_frag_spv),
                                                             "ui image fragment shader");
  if (!fragment) {
    return fragment.error();
  }
  // One interleaved binding laid out like ImDrawVert: position and texture coordinate as two
  // floats each, and colour as four bytes normalized to 0..1.
  const VkVertexInputBindingDescription binding{0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
  const std::array<VkVertexInputAttributeDescription, 3> attributes{{
      {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, pos))},
      {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, uv))},
      {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<uint32_t>(offsetof(ImDrawVert, col))},
  }};
  GraphicsPipelineSpec spec;
  spec.layout = layout;
  spec.vertex = vertex.value().get();
  spec.vertex_entry = "vs_main";
  spec.fragment = fragment.value().get();
  spec.fragment_entry = "fs_main";
  spec.vertex_input.vertexBindingDescriptionCount = 1;
  spec.vertex_input.pVertexBindingDescriptions = &binding;
  spec.vertex_input.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
  spec.vertex_input.pVertexAttributeDescriptions = attributes.data();
  spec.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  // The back end's blending: straight alpha over the picture.
  VkPipelineColorBlendAttachmentState& blend = spec.blend_attachment;
  blend.blendEnable = VK_TRUE;
  blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
  blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.colorBlendOp = VK_BLEND_OP_ADD;
  // Alpha becomes src + dst * (1 - src.a); a source alpha of 0.5 over a destination alpha of 1
  // keeps 1.
  blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
  spec.depth_state = true;
  spec.render_pass = render_pass;
  spec.name = "ui image pipeline";
  return create_graphics_pipeline(gpu, spec);
}

}  // namespace

// Builds the shared objects in dependency order, because the pipeline layout needs the set layout
// and the pipeline needs the pipeline layout. On a failure it returns at once, and whatever was
// already moved into images stays there.
Result<void> create_ui_images(UiImages& images, const GpuDevice& gpu, VkRenderPass render_pass) {
  Result<UniqueSampler> sampler =
      create_clamped_sampler(gpu, VK_FILTER_LINEAR, 0.0f, "ui image sampler");
  if (!sampler) {
    return sampler.error();
  }
  images.sampler = std::move(sampler).value();

  const std::array<VkDescriptorSetLayoutBinding, 1> bindings{{
      {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr},
  }};
  Result<UniqueDescriptorSetLayout> set_layout =
      create_set_layout(gpu, bindings, "ui image layout", DebugName::skip);
  if (!set_layout) {
    return set_layout.error();
  }
  images.set_layout = std::move(set_layout).value();

  // One set per image, the same cap that upload_ui_image enforces.
  Result<UniqueDescriptorPool> pool = create_image_sampler_pool(gpu, MAX_UI_IMAGES, "ui image pool");
  if (!pool) {
    return pool.error();
  }
  images.pool = std::move(pool).value();

  const std::array<VkDescriptorSetLayout, 1> sets{images.set_layout.get()};
  // Sixteen bytes for the four projection floats that draw_ui_image pushes to the vertex stage.
  const std::array<VkPushConstantRange, 1> push{{{VK_SHADER_STAGE_VERTEX_BIT, 0, 4 * sizeof(float)}}};
  Result<UniquePipelineLayout> pipeline_layout = create_pipeline_layout(
      gpu, sets, push, "ui image pipeline layout", DebugName::skip);
  if (!pipeline_layout) {
    return pipeline_layout.error();
  }
  images.pipeline_layout = std::move(pipeline_layout).value();

  Result<UniquePipeline> pipeline = create_ui_image_pipeline(gpu, images.pipeline_layout.get(), render_pass);
  if (!pipeline) {
    return pipeline.error();
  }
  images.pipeline = std::move(pipeline).value();
  return {};
}

Result<ImTextureID> upload_ui_image(UiImages& images, PresentTarget& target, uint32_t width,
                                    uint32_t height, std::span<const uint8_t> rgba) {
  if (width == 0 || height == 0) {
    return make_error("A user-interface image needs at least 1 x 1 pixels");
  }
  // Computed in 64 bits: 70000 x 70000 x 4 is about 19.6e9, which would overflow uint32_t. Extra
  // trailing bytes in rgba are allowed.
  const VkDeviceSize bytes = VkDeviceSize{width} * height * 4;
  if (rgba.size() < bytes) {
    return make_error(format("A {} x {} user-interface image needs {} bytes, got {}", width,
                             height, bytes, rgba.size()));
  }
  // Checked before any GPU object is made, so reaching the cap creates nothing.
  if (images.images.size() >= MAX_UI_IMAGES) {
    return make_error("Too many user-interface images");
  }
  const GpuDevice& gpu = target.gpu;
  auto image = std::make_unique<UiImage>();
  Result<GpuImage> created = create_image(gpu, width, height, VK_FORMAT_R8G8B8A8_UNORM,
                                          VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                          "ui image");
  if (!created) {
    return created.error();
  }
  image->image = std::move(created).value();
  Result<GpuBuffer> staging =
      create_buffer(gpu, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true, "ui image staging buffer");
  if (!staging) {
    return staging.error();
  }
  std::memcpy(staging.value().mapped, rgba.data(), bytes);
  const VkImage vk_image = image->image.image.get();
  const VkBuffer buffer = staging.value().buffer.get();
  Result<void> uploaded = run_one_time_commands(target, [&](VkCommandBuffer commands) {
    // Starts from UNDEFINED because the old contents are discarded. It then copies the whole
    // single-level, single-layer image and moves it to a layout the fragment shader can sample.
    barrier_to_transfer_write(commands, vk_image, VK_IMAGE_LAYOUT_UNDEFINED,
                              VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(commands, buffer, vk_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &region);
    barrier_transfer_write_to_sampled(commands, vk_image);
  });
  if (!uploaded) {
    return uploaded.error();
  }

  const VkDescriptorSetLayout set_layout = images.set_layout.get();
  VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  allocate.descriptorPool = images.pool.get();
  allocate.descriptorSetCount = 1;
  allocate.pSetLayouts = &set_layout;
  // The set is allocated only after the upload succeeded; its handle then doubles as the id.
  const VkResult status = vkAllocateDescriptorSets(gpu.handle(), &allocate, &image->descriptor_set);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't bind a user-interface image: {}", vk_result_text(status)));
  }
  const VkDescriptorImageInfo image_info{images.sampler.get(), image->image.view.get(),
                                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
  write.dstSet = image->descriptor_set;
  write.dstBinding = 0;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  write.pImageInfo = &image_info;
  vkUpdateDescriptorSets(gpu.handle(), 1, &write, 0, nullptr);
  const ImTextureID id = texture_id(image->descriptor_set);
  // Pushed last, so an image can be found by id only once it is fully set up.
  images.images.push_back(std::move(image));
  return id;
}

void release_ui_image(UiImages& images, PresentTarget& target, ImTextureID id) {
  auto found = std::find_if(images.images.begin(), images.images.end(),
                            [id](const std::unique_ptr<UiImage>& image) {
                              return texture_id(image->descriptor_set) == id;
                            });
  if (found == images.images.end()) {
    return;
  }
  // Waits for the whole device so that no frame still in flight uses this set or image. Erasing
  // the entry then drops the UiImage together with its GpuImage.
  vkDeviceWaitIdle(target.gpu.handle());
  vkFreeDescriptorSets(target.gpu.handle(), images.pool.get(), 1, &(*found)->descriptor_set);
  images.images.erase(found);
}

void route_ui_images(UiImages& images, ImDrawData* draw_data, VkCommandBuffer commands) {
  // Stored for draw_ui_image, which receives only the list and the command from the back end.
  // Clearing draws drops the callback data of the last frame.
  images.commands = commands;
  images.draw_data = draw_data;
  images.draws.clear();
  if (draw_data == nullptr || images.images.empty()) {
    return;
  }
  // Counted first: the callbacks keep pointers into `draws`.
  size_t wanted = 0;
  // Uses the same test as the rewrite loop below, so the reserved count matches exactly and
  // push_back never reallocates.
  for (int n = 0; n < draw_data->CmdListsCount; ++n) {
    for (const ImDrawCmd& command : draw_data->CmdLists[n]->CmdBuffer) {
      if (command.UserCallback == nullptr && find_image(images, command.TextureId) != nullptr) {
        ++wanted;
      }
    }
  }
  images.draws.reserve(wanted);
  // Running totals of the vertices and indices in earlier lists. For lists of 120 and 80 vertices,
  // the second list's commands get a base of 120.
  uint32_t global_vertex_offset = 0;
  uint32_t global_index_offset = 0;
  for (int n = 0; n < draw_data->CmdListsCount; ++n) {
    ImDrawList* list = draw_data->CmdLists[n];
    for (int i = 0; i < list->CmdBuffer.Size; ++i) {
      ImDrawCmd& command = list->CmdBuffer[i];
      if (command.UserCallback != nullptr) {
        continue;
      }
      const UiImage* image = find_image(images, command.TextureId);
      if (image == nullptr) {
        continue;
      }
      images.draws.push_back(
          {&images, image->descriptor_set, global_vertex_offset, global_index_offset});
      // The command keeps its clip rectangle, counts and offsets; only what the back end runs for
      // it changes.
      command.UserCallback = draw_ui_image;
      command.UserCallbackData = &images.draws.back();
      // A copy carrying the back end's reset marker is inserted right after the command, so the
      // back end sets up its own state again before the next command. The ++i below steps over
      // that copy.
      ImDrawCmd reset = command;
      reset.UserCallback = ImDrawCallback_ResetRenderState;
      reset.UserCallbackData = nullptr;
      list->CmdBuffer.insert(list->CmdBuffer.Data + i + 1, reset);
      ++i;
    }
    // Added after each list, in the same order the lists are concatenated into the shared buffers.
    global_vertex_offset += static_cast<uint32_t>(list->VtxBuffer.Size);
    global_index_offset += static_cast<uint32_t>(list->IdxBuffer.Size);
  }
}

}  // namespace corvina
