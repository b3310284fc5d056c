// The real program when its set-up fails: one "Error: ..." line on the
// standard error stream and exit status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <SDL.h>

#include "corvina/app/app_windows.h"
#include "program_harness.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace corvina {
namespace {

TEST(ProgramStart, AVideoDriverThatCannotStartEndsWithTheErrorLine) {
  if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
  test::TempHome home(true);
  const test::ScopedEnv driver("SDL_VIDEODRIVER", "bogus");
  test::ProgramProcess program({"--disk", "nothing.dsk"});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(program.wait_exit(std::chrono::seconds(60)), 1);
  EXPECT_EQ(program.error_output(), "Error: \"bogus not available\"\n");
}

// A set-up step that fails returns SDL's text and leaves nothing behind.
TEST(AppWindowsSetUp, AFailureReleasesWhatWasBuilt) {
  const test::ScopedEnv driver("SDL_VIDEODRIVER", "bogus");
  Result<std::unique_ptr<AppWindows>> windows = create_app_windows(false);
  ASSERT_FALSE(windows.ok());
  EXPECT_EQ(windows.error().message, "bogus not available");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace
}  // namespace corvina
