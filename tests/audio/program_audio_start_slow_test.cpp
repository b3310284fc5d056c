// The real program under a private X server, started with audio surroundings
// that used to hold it up or make it talk: its main window must come as
// usual and its standard error stream, kept for the one fatal error line,
// must stay empty.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "corvina/app/app_windows.h"
#include "program_harness.h"
#include "program_support.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the program, waits for its main window, closes it; the program must
// end normally with nothing on its standard error stream.
void expect_a_quiet_normal_run() {
  test::ProgramProcess program({});
  ASSERT_TRUE(program.started());
  test::XSession x;
  ASSERT_TRUE(x.ok());
  const std::optional<unsigned long> main = x.wait_for_window(main_window_title(false), 60s);
  ASSERT_TRUE(main.has_value()) << "no main window; standard error: " << program.error_output();
  x.request_close(*main);
  EXPECT_EQ(program.wait_exit(30s), 0) << program.error_output();
  EXPECT_EQ(program.error_output(), "");
}

class ProgramAudioStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::program_path().empty()) CORVINA_SKIP_UNLESS_CI("the corvina program is not built");
    test::install_test_roms(home);  // a normal run; without them the ROM installer opens, which changes nothing here
  }
  test::TempHome home;
  test::TempDir dir;
};

// alsa-lib, looking for a card this machine does not have, prints eight
// lines unless its messages are taken into the log.
TEST_F(ProgramAudioStart, WithSdlChoosingTheAudioDriverStandardErrorStaysEmpty) {
  CORVINA_REQUIRE_XVFB(display);
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", std::nullopt);  // the display chose the dummy one
  expect_a_quiet_normal_run();
}

// The recording is opened before any window: a FIFO with no reader must be
// refused at once, not waited on.
TEST_F(ProgramAudioStart, AFifoAsTheRecordingPathDoesNotHoldUpTheWindow) {
  CORVINA_REQUIRE_XVFB(display);
  const fs::path fifo = dir.path() / "dump.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", fifo.string());
  expect_a_quiet_normal_run();
}

}  // namespace
}  // namespace corvina
