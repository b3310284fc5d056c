/*
 * Builds one Vulkan graphics pipeline from a spec. Every fixed-function state struct is filled on
 * the stack, and pointers to them go to vkCreateGraphicsPipelines in a single call. The driver
 * reads them only during that call, so none need outlive the function. The spec supplies the
 * shaders, vertex input, topology, blending, layout and render pass, and everything else is fixed
 * here. A failure's text names the pipeline by spec.name. On success the pipeline gets that name
 * as its debug name and is wrapped together with the device handle.
 */
#include "gpu/vk_pipeline.h"

#include "base/text_format.h"

namespace corvina {

Result<UniquePipeline> create_graphics_pipeline(const GpuDevice& gpu,
                                                const GraphicsPipelineSpec& spec) {
  // Value-initialising the array zeroes pNext, flags and pSpecializationInfo in both stages, so
  // only these four fields need setting.
  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = spec.vertex;
  stages[0].pName = spec.vertex_entry;
  stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = spec.fragment;
  stages[1].pName = spec.fragment_entry;

  // Brace-initialising with just the sType leaves every other member zero, so
  // primitiveRestartEnable is off.
  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = spec.topology;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are set: pViewports and pScissors stay null because both are dynamic states,
  // and a command buffer must set them before drawing.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  // With culling off, winding never decides whether a triangle is drawn.
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // Copied so that the write mask can be forced without touching the const spec.
  VkPipelineColorBlendAttachmentState blend_attachment = spec.blend_attachment;
  blend_attachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                    VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = 1;
  blend.pAttachments = &blend_attachment;
  // These dynamic states must match the null viewport and scissor pointers above, and they let one
  // pipeline serve any framebuffer size.
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;
  // Left all zero, so depth test, depth write and stencil are all off.
  VkPipelineDepthStencilStateCreateInfo depth{
      VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.stageCount = 2;
  info.pStages = stages;
  // The spec's own struct is passed by address, so any arrays it points to must stay valid through
  // the create call.
  info.pVertexInputState = &spec.vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = spec.depth_state ? &depth : nullptr;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = spec.layout;
  info.renderPass = spec.render_pass;
  info.subpass = 0;
  VkPipeline pipeline = VK_NULL_HANDLE;
  // A null pipeline cache is passed, so nothing is reused between creations.
  const VkResult status =
      vkCreateGraphicsPipelines(gpu.handle(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
  if (status != VK_SUCCESS) {
    return make_error(format("Can't create the {}: {}", spec.name, vk_result_text(status)));
  }
  name_object(gpu, VK_OBJECT_TYPE_PIPELINE, pipeline, spec.name);
  return UniquePipeline(gpu.handle(), pipeline);
}

}  // namespace corvina
