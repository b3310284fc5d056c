// The real program when its set-up fails: one "Error: ..." line on the
// standard error stream and exit status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <SDL.h>

#include "corvina/app/app_windows.h"
#include "program_harness.h"
#include "support/temp_dir.h"

namespace corvina {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramStart, AVideoDriverThatCannotStartEndsWithTheErrorLine) {
  if (test::program_path().empty()) GTEST_SKIP() << "the corvina program is not built";
  test::TempHome home(true);
  const ScopedEnv driver("SDL_VIDEODRIVER", "bogus");
  test::ProgramProcess program({"--disk", "nothing.dsk"});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(20)), 1);
  EXPECT_EQ(program.error_output(), "Error: \"bogus not available\"\n");
}

// A set-up step that fails returns SDL's text and leaves nothing behind.
TEST(AppWindowsSetUp, AFailureReleasesWhatWasBuilt) {
  const ScopedEnv driver("SDL_VIDEODRIVER", "bogus");
  Result<std::unique_ptr<AppWindows>> windows = create_app_windows(false);
  ASSERT_FALSE(windows.ok());
  EXPECT_EQ(windows.error().message, "bogus not available");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace
}  // namespace corvina
