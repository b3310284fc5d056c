// Move-only owners for Vulkan objects. A device-level object is destroyed
// with the device that made it; the owner keeps that device handle, so a
// struct of owners releases everything in reverse order of declaration.
#pragma once

#include <vulkan/vulkan.h>

#include <utility>

namespace corvina {

// Destroy is part of the type, so each owner stores only the device and the handle. Handle{}, the
// null handle, marks an empty owner.
template <class Handle, void (*Destroy)(VkDevice, Handle, const VkAllocationCallbacks*)>
class DeviceHandle {
 public:
  DeviceHandle() = default;
  // Takes ownership of handle. The device must be the one that made it and must outlive this
  // owner.
  DeviceHandle(VkDevice device, Handle handle) : device_(device), handle_(handle) {}
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;
  // The moved-from owner keeps its device but holds Handle{}, so its destructor and reset do
  // nothing.
  DeviceHandle(DeviceHandle&& other) noexcept
      : device_(other.device_), handle_(std::exchange(other.handle_, Handle{})) {}
  // Destroys what this owner holds before taking the other's handle. Self-assignment is skipped
  // because reset would otherwise destroy the very handle about to be kept.
  DeviceHandle& operator=(DeviceHandle&& other) noexcept {
    if (this != &other) {
      reset();
      device_ = other.device_;
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }
  ~DeviceHandle() { reset(); }

  // A second call does nothing, since the handle is cleared after destruction. The device is kept
  // for a later move-in.
  void reset() {
    if (handle_ != Handle{}) {
      Destroy(device_, handle_, nullptr);
      handle_ = Handle{};
    }
  }
  // Ownership stays here; the caller must not destroy the handle returned.
  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }

 private:
  VkDevice device_ = VK_NULL_HANDLE;
  Handle handle_{};
};

using UniqueBuffer = DeviceHandle<VkBuffer, vkDestroyBuffer>;
using UniqueMemory = DeviceHandle<VkDeviceMemory, vkFreeMemory>;
using UniqueImage = DeviceHandle<VkImage, vkDestroyImage>;
using UniqueImageView = DeviceHandle<VkImageView, vkDestroyImageView>;
using UniqueSampler = DeviceHandle<VkSampler, vkDestroySampler>;
using UniqueShaderModule = DeviceHandle<VkShaderModule, vkDestroyShaderModule>;
using UniqueDescriptorSetLayout = DeviceHandle<VkDescriptorSetLayout, vkDestroyDescriptorSetLayout>;
using UniqueDescriptorPool = DeviceHandle<VkDescriptorPool, vkDestroyDescriptorPool>;
using UniquePipelineLayout = DeviceHandle<VkPipelineLayout, vkDestroyPipelineLayout>;
using UniquePipeline = DeviceHandle<VkPipeline, vkDestroyPipeline>;
using UniqueRenderPass = DeviceHandle<VkRenderPass, vkDestroyRenderPass>;
using UniqueFramebuffer = DeviceHandle<VkFramebuffer, vkDestroyFramebuffer>;
using UniqueCommandPool = DeviceHandle<VkCommandPool, vkDestroyCommandPool>;
using UniqueFence = DeviceHandle<VkFence, vkDestroyFence>;
using UniqueSemaphore = DeviceHandle<VkSemaphore, vkDestroySemaphore>;
using UniqueSwapchain = DeviceHandle<VkSwapchainKHR, vkDestroySwapchainKHR>;

// The surface belongs to the instance, not to a device.
class UniqueSurface {
 public:
  UniqueSurface() = default;
  // Follows the same move and reset rules as DeviceHandle, but the surface is destroyed through
  // its instance, which must outlive this owner.
  UniqueSurface(VkInstance instance, VkSurfaceKHR surface) : instance_(instance), surface_(surface) {}
  UniqueSurface(const UniqueSurface&) = delete;
  UniqueSurface& operator=(const UniqueSurface&) = delete;
  UniqueSurface(UniqueSurface&& other) noexcept
      : instance_(other.instance_), surface_(std::exchange(other.surface_, VK_NULL_HANDLE)) {}
  UniqueSurface& operator=(UniqueSurface&& other) noexcept {
    if (this != &other) {
      reset();
      instance_ = other.instance_;
      surface_ = std::exchange(other.surface_, VK_NULL_HANDLE);
    }
    return *this;
  }
  ~UniqueSurface() { reset(); }
  void reset() {
    if (surface_ != VK_NULL_HANDLE) {
      vkDestroySurfaceKHR(instance_, surface_, nullptr);
      surface_ = VK_NULL_HANDLE;
    }
  }
  VkSurfaceKHR get() const { return surface_; }

 private:
  VkInstance instance_ = VK_NULL_HANDLE;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
};

// The device waits for its queue to drain before it goes, so nothing it
// still runs refers to objects released just before it.
class UniqueDevice {
 public:
  UniqueDevice() = default;
  explicit UniqueDevice(VkDevice device) : device_(device) {}
  UniqueDevice(const UniqueDevice&) = delete;
  UniqueDevice& operator=(const UniqueDevice&) = delete;
  // The source gives up its device handle, so only one owner ever waits on and destroys it.
  UniqueDevice(UniqueDevice&& other) noexcept
      : device_(std::exchange(other.device_, VK_NULL_HANDLE)) {}
  UniqueDevice& operator=(UniqueDevice&& other) noexcept {
    if (this != &other) {
      reset();
      device_ = std::exchange(other.device_, VK_NULL_HANDLE);
    }
    return *this;
  }
  ~UniqueDevice() { reset(); }
  void reset() {
    if (device_ != VK_NULL_HANDLE) {
      // vkDeviceWaitIdle covers every queue of the device, so objects released before this point
      // are no longer in use when the device is destroyed.
      vkDeviceWaitIdle(device_);
      vkDestroyDevice(device_, nullptr);
      device_ = VK_NULL_HANDLE;
    }
  }
  VkDevice get() const { return device_; }

 private:
  VkDevice device_ = VK_NULL_HANDLE;
};

}  // namespace corvina
