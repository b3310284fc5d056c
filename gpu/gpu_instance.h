// The one Vulkan instance of the process. Every window's renderer makes its
// own surface, device and queue from it; nothing else is shared between
// windows. The instance must outlive every renderer made from it.
//
// Validation: when asked for (CORVINA_VULKAN_VALIDATION=1 in the environment,
// or the option below), VK_LAYER_KHRONOS_validation is enabled with a
// debug-utils messenger that writes each message as one line
// "Vulkan validation: <message>" to the application log and to the standard
// error stream, and counts it. A correct program gets no
// message at all, so tests fail on any.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <vulkan/vulkan.h>

#include "base/result.h"

namespace corvina {

inline constexpr std::string_view VULKAN_VALIDATION_LOG_PREFIX = "Vulkan validation: ";
inline constexpr const char* VULKAN_VALIDATION_ENV = "CORVINA_VULKAN_VALIDATION";

struct GpuInstanceState;  // the Vulkan handles; see gpu/gpu_instance.cpp

class GpuInstance {
 public:
  GpuInstance();
  explicit GpuInstance(std::unique_ptr<GpuInstanceState> state);
  GpuInstance(GpuInstance&&) noexcept;
  GpuInstance& operator=(GpuInstance&&) noexcept;
  GpuInstance(const GpuInstance&) = delete;
  GpuInstance& operator=(const GpuInstance&) = delete;
  ~GpuInstance();

  VkInstance handle() const;
  bool validation_enabled() const;
  // Validation messages seen so far (errors, warnings and performance
  // remarks alike; info and verbose messages are not asked for).
  uint64_t validation_message_count() const;
  // Whether VK_EXT_debug_utils is on, so objects can get debug names.
  bool debug_names_available() const;

 private:
  std::unique_ptr<GpuInstanceState> state_;
};

// True when CORVINA_VULKAN_VALIDATION is set to a value other than "" or "0".
bool validation_requested_by_environment();

struct GpuInstanceOptions {
  bool validation = validation_requested_by_environment();
};

// Needs SDL's video subsystem started (SDL_Init(SDL_INIT_VIDEO)); loads
// SDL's Vulkan library for the instance's lifetime and enables the surface
// extensions SDL asks for. A validation request without the layer installed
// fails with an error rather than silently running unchecked.
Result<GpuInstance> create_gpu_instance(const GpuInstanceOptions& options = {});

}  // namespace corvina
