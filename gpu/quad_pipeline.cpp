/*
 * Builds the pipeline state the header describes and hands it to create_graphics_pipeline. Only
 * the layout, the shader modules and their entry points, the render pass and the debug name vary
 * between callers.
 */
#include "gpu/quad_pipeline.h"

#include "gpu/vk_pipeline.h"

namespace corvina {

Result<UniquePipeline> create_quad_pipeline(const GpuDevice& gpu, VkPipelineLayout layout,
                                            VkShaderModule vertex, const char* vertex_entry,
                                            VkShaderModule fragment, const char* fragment_entry,
                                            VkRenderPass render_pass, const char* name) {
  GraphicsPipelineSpec spec;
  spec.layout = layout;
  spec.vertex = vertex;
  spec.vertex_entry = vertex_entry;
  spec.fragment = fragment;
  spec.fragment_entry = fragment_entry;
  // The strip's four vertices cover the quad as two triangles.
  spec.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
  spec.blend_attachment.blendEnable = VK_FALSE;
  spec.render_pass = render_pass;
  spec.name = name;
  return create_graphics_pipeline(gpu, spec);
}

}  // namespace corvina
