/*
 * Loads the Vulkan library through SDL and creates the instance that devices are made from. The
 * instance gets SDL's surface extensions, debug utils when available, and, on request, the
 * validation layer with a counting message callback. GpuInstanceState owns the library load, the
 * instance and the messenger. Its destructor releases them in reverse order, so every early error
 * return in create_gpu_instance undoes the steps done so far. GpuInstance wraps that state, and
 * its accessors answer null, false or zero when it holds none. The messenger reaches the counter
 * through the state pointer it is given as user data.
 */
#include "gpu/gpu_instance.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/applog.h"
#include "base/text_format.h"

namespace corvina {

// Allocated on the heap, so its address, given to the messenger as user data, stays fixed while
// the GpuInstance that holds it is moved.
struct GpuInstanceState {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool validation = false;
  bool debug_utils = false;
  bool sdl_vulkan_loaded = false;
  // Atomic because the callback can run on any thread that makes a Vulkan call, while
  // validation_message_count reads it from another.
  std::atomic<uint64_t> validation_messages{0};

  GpuInstanceState() = default;
  GpuInstanceState(const GpuInstanceState&) = delete;
  GpuInstanceState& operator=(const GpuInstanceState&) = delete;
  // The messenger belongs to the instance and is destroyed first. The instance is destroyed before
  // the library that supplies its functions is unloaded.
  ~GpuInstanceState() {
    if (messenger != VK_NULL_HANDLE) {
      // An extension function, so it is looked up through the instance at run time.
      auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
      if (destroy != nullptr) {
        destroy(instance, messenger, nullptr);
      }
    }
    if (instance != VK_NULL_HANDLE) {
      vkDestroyInstance(instance, nullptr);
    }
    if (sdl_vulkan_loaded) {
      SDL_Vulkan_UnloadLibrary();
    }
  }
};

namespace {

VKAPI_ATTR VkBool32 VKAPI_CALL on_validation_message(
    VkDebugUtilsMessageSeverityFlagBitsEXT, VkDebugUtilsMessageTypeFlagsEXT,
    const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  // user is the state pointer set in messenger_info.pUserData.
  auto* state = static_cast<GpuInstanceState*>(user);
  state->validation_messages.fetch_add(1);
  std::string line(VULKAN_VALIDATION_LOG_PREFIX);
  line += (data != nullptr && data->pMessage != nullptr) ? data->pMessage : "(no text)";
  // Also on the standard error stream, so a run of the program shows the
  // message even when nobody reads the application log.
  std::fprintf(stderr, "%s\n", line.c_str());
  log_message(line);
  // Returning VK_FALSE lets the Vulkan call that raised the message carry on as normal.
  return VK_FALSE;
}

bool layer_available(const char* name) {
  uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  for (const VkLayerProperties& layer : layers) {
    if (std::strcmp(layer.layerName, name) == 0) {
      return true;
    }
  }
  return false;
}

bool extension_available(const char* name) {
  uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, extensions.data());
  for (const VkExtensionProperties& extension : extensions) {
    if (std::strcmp(extension.extensionName, name) == 0) {
      return true;
    }
  }
  return false;
}

// Mesa's software driver is unloaded by the loader when the instance goes,
// which leaves LeakSanitizer a block in an unloaded module that no
// suppression can name. Keeping it mapped for the process costs nothing.
void pin_software_driver() { dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); }

}  // namespace

GpuInstance::GpuInstance() = default;
GpuInstance::GpuInstance(std::unique_ptr<GpuInstanceState> state) : state_(std::move(state)) {}
GpuInstance::GpuInstance(GpuInstance&&) noexcept = default;
GpuInstance& GpuInstance::operator=(GpuInstance&&) noexcept = default;
GpuInstance::~GpuInstance() = default;

VkInstance GpuInstance::handle() const { return state_ ? state_->instance : VK_NULL_HANDLE; }
bool GpuInstance::validation_enabled() const { return state_ && state_->validation; }
uint64_t GpuInstance::validation_message_count() const {
  return state_ ? state_->validation_messages.load() : 0;
}
bool GpuInstance::debug_names_available() const { return state_ && state_->debug_utils; }

// Validation is off when the variable is unset, empty or exactly "0". Any other value, such as "1"
// or "yes", turns it on.
bool validation_requested_by_environment() {
  const char* value = std::getenv(VULKAN_VALIDATION_ENV);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

Result<GpuInstance> create_gpu_instance(const GpuInstanceOptions& options) {
  // The driver is pinned before any instance exists. When the library is absent, dlopen simply
  // fails and nothing else changes.
  pin_software_driver();
  auto state = std::make_unique<GpuInstanceState>();
  // From the next line on, every error return destroys state, which unloads the library because
  // sdl_vulkan_loaded is set.
  if (SDL_Vulkan_LoadLibrary(nullptr) != 0) {
    return make_error(format("Can't load the Vulkan library: {}", SDL_GetError()));
  }
  state->sdl_vulkan_loaded = true;

  unsigned int sdl_count = 0;
  // With no window, SDL lists the extensions its windows need. The first call gets the count and
  // the second gets the names.
  if (SDL_Vulkan_GetInstanceExtensions(nullptr, &sdl_count, nullptr) != SDL_TRUE) {
    return make_error(format("Can't list Vulkan surface extensions: {}", SDL_GetError()));
  }
  std::vector<const char*> extensions(sdl_count);
  if (SDL_Vulkan_GetInstanceExtensions(nullptr, &sdl_count, extensions.data()) != SDL_TRUE) {
    return make_error(format("Can't list Vulkan surface extensions: {}", SDL_GetError()));
  }
  // Trimmed to the count reported by the second call.
  extensions.resize(sdl_count);

  // Checked whether or not validation is on, so objects can get debug names even without the
  // layer.
  state->debug_utils = extension_available(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  if (state->debug_utils) {
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  }
  std::vector<const char*> layers;
  constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";
  // When validation is asked for and the layer or debug utils is missing, creation fails; it never
  // goes on without validation.
  if (options.validation) {
    if (!layer_available(validation_layer)) {
      return make_error("Vulkan validation was asked for but VK_LAYER_KHRONOS_validation is not installed");
    }
    if (!state->debug_utils) {
      return make_error("Vulkan validation was asked for but VK_EXT_debug_utils is missing");
    }
    layers.push_back(validation_layer);
    state->validation = true;
  }

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "corvina";
  app.applicationVersion = VK_MAKE_VERSION(0, 1, 0);
  app.pEngineName = "corvina";
  app.apiVersion = VK_API_VERSION_1_0;

  VkDebugUtilsMessengerCreateInfoEXT messenger_info{
      VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  // Only warnings and errors reach the callback; info and verbose messages are not passed on.
  messenger_info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                   VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  messenger_info.pfnUserCallback = on_validation_message;
  messenger_info.pUserData = state.get();

  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  // Also catches messages from vkCreateInstance and vkDestroyInstance.
  if (state->validation) {
    info.pNext = &messenger_info;
  }
  const VkResult created = vkCreateInstance(&info, nullptr, &state->instance);
  if (created != VK_SUCCESS) {
    // Reset so the destructor does not destroy a handle that creation did not produce.
    state->instance = VK_NULL_HANDLE;
    return make_error(format("Can't create the Vulkan instance (VkResult {})", static_cast<int>(created)));
  }
  if (state->validation) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(state->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create == nullptr ||
        create(state->instance, &messenger_info, nullptr, &state->messenger) != VK_SUCCESS) {
      // Cleared so the destructor skips the messenger but still destroys the instance and unloads
      // the library.
      state->messenger = VK_NULL_HANDLE;
      return make_error("Can't create the Vulkan validation messenger");
    }
  }
  // The state moves into the returned GpuInstance with its address unchanged, so the messenger's
  // user data stays valid.
  return GpuInstance(std::move(state));
}

}  // namespace corvina
