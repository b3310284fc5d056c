// The audio output in the running program under a private X server with SDL's
// dummy audio driver, which plays (and so drains the queue) in real time.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <sstream>
#include <vector>

#include "base/applog.h"
#include "corvina/app/app_main.h"
#include "corvina/app/app_state.h"
#include "corvina/app/app_windows.h"
#include "corvina/app/main_loop.h"
#include "program_support.h"
#include "spectrum.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::install_test_roms(home)) {
      if (test::running_in_ci()) FAIL() << "ROMs missing from the test data";
      GTEST_SKIP() << "ROMs not found in the test data";
    }
  }

  // Runs app_main in this process until a quit event after `frames` frames;
  // returns its status and leaves the log for the test.
  int run_program_for(int frames, std::vector<std::string> args = {}) {
    args.insert(args.begin(), "corvina");
    take_log_messages();
    const MainLoopFunction loop = [&](Machine machine, std::optional<Autotype> autotype, bool roms_missing) {
      MainLoopSeams seams = real_main_loop_seams();
      // A quit event once `frames` frames have taken their events.
      seams.poll_event = [poll = seams.poll_event, frames, seen = 0](SDL_Event& event) mutable {
        if (seen == frames) {
          event = SDL_Event{};
          event.type = SDL_QUIT;
          ++seen;
          return true;
        }
        const bool got = poll(event);
        if (!got) ++seen;
        return got;
      };
      return run_main_loop_with(std::move(machine), std::move(autotype), roms_missing, seams);
    };
    std::ostringstream errors;
    const int status = app_main(args, loop, errors);
    EXPECT_EQ(errors.str(), "");
    return status;
  }

  struct SetUpRun {
    std::vector<std::string> set_up_log;  // what SDL, input and audio set-up logged
    bool audio_open = false;
    uint64_t tstates = 0;  // emulated in the frames run afterwards
  };

  // The program's own set-up (SDL, game input, audio, windows), its log taken
  // before the first frame moves it into the console; then a few frames.
  SetUpRun set_up_and_run() {
    SetUpRun run;
    take_log_messages();
    Result<std::unique_ptr<AppWindows>> created = create_app_windows(false);
    run.set_up_log = take_log_messages();
    EXPECT_TRUE(created.ok()) << created.error().message;
    if (!created.ok()) return run;
    AppWindows& windows = *created.value();
    run.audio_open = windows.audio.has_value();
    AppState state(build_machine(), std::nullopt, false);
    const MainLoopSeams seams = real_main_loop_seams();
    for (int frame = 0; frame < 10; ++frame) run_loop_frame(state, windows, seams);
    run.tstates = state.machine.total_tstates;
    close_audio_output(windows.audio);
    return run;
  }

  test::TempHome home;
  test::TempDir dir;
};


// The main loop moves the log into the console every frame; the closing
// line comes after the last frame and stays in the log.
TEST_F(ProgramAudioTest, QuitLogsTheRatioLine) {
  CORVINA_REQUIRE_XVFB(display);
  const fs::path wav = dir.path() / "quit.wav";
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", wav.string());
  EXPECT_EQ(run_program_for(30), 0);
  const auto log = take_log_messages();
  const auto closed = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return test::starts_with(line, "Audio recording closed: ");
  });
  ASSERT_NE(closed, log.end()) << ::testing::PrintToString(log);
  EXPECT_NE(closed->find(" s of real time (ratio "), std::string::npos) << *closed;
  EXPECT_NE(closed->find(" - 1.0000 means the sound is not stretched)"), std::string::npos) << *closed;
  const auto samples = test::read_wav_samples(wav);
  ASSERT_TRUE(samples);
  EXPECT_GT(samples->size(), 44'100U / 2);
  EXPECT_EQ(fs::file_size(wav), 44 + 2 * samples->size());
}

TEST_F(ProgramAudioTest, UnwritableRecordingPathPlaysWithoutRecording) {
  CORVINA_REQUIRE_XVFB(display);
  const fs::path wav = dir.path() / "missing folder" / "x.wav";
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", wav.string());
  const SetUpRun run = set_up_and_run();
  EXPECT_NE(std::find(run.set_up_log.begin(), run.set_up_log.end(),
                      "Can't record the audio output: No such file or directory"),
            run.set_up_log.end())
      << ::testing::PrintToString(run.set_up_log);
  EXPECT_TRUE(run.audio_open);
  EXPECT_GT(run.tstates, 0U);
  EXPECT_FALSE(fs::exists(wav));
}

TEST_F(ProgramAudioTest, NoAudioDriverDisablesTheAudioAndTheProgramRuns) {
  CORVINA_REQUIRE_XVFB(display);
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "no-such-driver");
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", (dir.path() / "never.wav").string());
  const SetUpRun run = set_up_and_run();
  const auto disabled = std::find_if(run.set_up_log.begin(), run.set_up_log.end(), [](const std::string& line) {
    return test::starts_with(line, "Audio disabled: ");
  });
  ASSERT_NE(disabled, run.set_up_log.end()) << ::testing::PrintToString(run.set_up_log);
  EXPECT_GT(disabled->size(), std::string("Audio disabled: ").size());
  EXPECT_FALSE(run.audio_open);
  EXPECT_GT(run.tstates, 0U);  // the machine runs on, silent
  EXPECT_FALSE(fs::exists(dir.path() / "never.wav"));
}

}  // namespace
}  // namespace corvina
