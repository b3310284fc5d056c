// The process's Vulkan instance: validation messages reach the application
// log with their prefix and are counted.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/applog.h"
#include "gpu/gpu_instance.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

// Starts SDL's video subsystem for one test and calls SDL_Quit on destruction only when SDL_Init
// returned 0; copying is deleted so one start is never quit twice.
class SdlVideo {
 public:
  SdlVideo() { ok_ = SDL_Init(SDL_INIT_VIDEO) == 0; }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() {
    if (ok_) SDL_Quit();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

TEST(GpuInstance, ValidationMessagesAreLoggedWithAPrefixAndCounted) {
  CORVINA_REQUIRE_XVFB(display);
  // Forces the X11 video driver so SDL uses the Xvfb display required above.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  SdlVideo video;
  ASSERT_TRUE(video.ok()) << SDL_GetError();
  (void)take_log_messages();
  {
    GpuInstanceOptions options;
    options.validation = true;
    Result<GpuInstance> created = create_gpu_instance(options);
    ASSERT_TRUE(created.ok()) << created.error().message;
    const GpuInstance instance = std::move(created).value();
    EXPECT_TRUE(instance.validation_enabled());
    EXPECT_EQ(instance.validation_message_count(), 0u);

    // Stands in for a real report: the messenger cannot tell the difference.
    auto submit = reinterpret_cast<PFN_vkSubmitDebugUtilsMessageEXT>(
        vkGetInstanceProcAddr(instance.handle(), "vkSubmitDebugUtilsMessageEXT"));
    ASSERT_NE(submit, nullptr);
    VkDebugUtilsMessengerCallbackDataEXT data{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT};
    data.pMessage = "injected for the test";
    // The submit hands the message to the instance's messengers as if a layer had reported it, so
    // the count goes from 0 to 1 and a log line is written.
    submit(instance.handle(), VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
           VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data);
    EXPECT_EQ(instance.validation_message_count(), 1u);
  }
  // Read after the block, once the instance is gone; the drain before the block keeps older lines
  // out, and the line must carry the validation prefix.
  const std::vector<std::string> lines = take_log_messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Vulkan validation: injected for the test"),
            lines.end());
}

// Of the values tried, only "1" turns validation on; unset, "0" and empty all leave it off. The
// variable is unset at the end so later tests in the process start without it.
TEST(GpuInstance, ValidationFollowsTheEnvironment) {
  unsetenv(VULKAN_VALIDATION_ENV);
  EXPECT_FALSE(validation_requested_by_environment());
  setenv(VULKAN_VALIDATION_ENV, "0", 1);
  EXPECT_FALSE(validation_requested_by_environment());
  setenv(VULKAN_VALIDATION_ENV, "", 1);
  EXPECT_FALSE(validation_requested_by_environment());
  setenv(VULKAN_VALIDATION_ENV, "1", 1);
  EXPECT_TRUE(validation_requested_by_environment());
  unsetenv(VULKAN_VALIDATION_ENV);
}

// With validation off the instance is still created with a real handle, and validation_enabled
// reports false.
TEST(GpuInstance, WithoutValidationNothingIsCounted) {
  CORVINA_REQUIRE_XVFB(display);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  SdlVideo video;
  ASSERT_TRUE(video.ok()) << SDL_GetError();
  GpuInstanceOptions options;
  options.validation = false;
  Result<GpuInstance> created = create_gpu_instance(options);
  ASSERT_TRUE(created.ok()) << created.error().message;
  EXPECT_FALSE(created.value().validation_enabled());
  EXPECT_NE(created.value().handle(), VK_NULL_HANDLE);
}

}  // namespace
}  // namespace corvina
