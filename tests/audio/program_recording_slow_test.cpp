// The real program recording its sound while it runs, copied from outside at
// an arbitrary moment: the copy is a valid WAV file and holds the BASIC tone.
// Slow: the program boots BASIC and types a line in real time.
#include <gtest/gtest.h>
#include <signal.h>
#include "support/child_process.h"
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "program_support.h"
#include "spectrum.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/xvfb.h"


namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifdef CORVINA_PROGRAM
// How much of the recording lies past its first sound, in samples.
size_t samples_after_first_sound(const std::vector<float>& samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] != 0.0F) return samples.size() - i;
  }
  return 0;
}

// Copies the recording; true when no block was added while the copy was
// taken. A copy that overlaps a block's data and the header rewritten after
// it holds a header of one moment and data of another, which no moment of
// the file ever was (a busy machine makes that overlap likely).
bool copy_of_one_moment(const fs::path& from, const fs::path& to) {
  struct stat before {};
  struct stat after {};
  if (::stat(from.c_str(), &before) != 0) return false;
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error || ::stat(from.c_str(), &after) != 0) return false;
  return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

TEST(ProgramRecording, CopyTakenMidRunIsValidAndPeaksAtTheBasicTone) {
  if (test::command_output("command -v soxi").empty()) CORVINA_SKIP_UNLESS_CI("soxi not installed (Debian package sox)");
  test::TempHome home;
  if (!test::install_test_roms(home)) {
    if (test::running_in_ci()) FAIL() << "ROMs missing from the test data";
    GTEST_SKIP() << "ROMs not found in the test data";
  }
  CORVINA_REQUIRE_XVFB(display);
  test::TempDir dir;
  const fs::path wav = dir.path() / "run.wav";
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", wav.string());

  const std::string program = CORVINA_PROGRAM;
  const pid_t pid = test::spawn_tied_child({program, "--autocmd", "SOUND 1,284"});
  ASSERT_GT(pid, 0);

  // The typing starts 3 s into the emulation and the tone lasts 0.2 s: wait
  // until the recording holds half a second past its first sound.
  const fs::path copy = dir.path() / "copy.wav";
  bool copied = false;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!copied && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(200ms);
    if (!fs::exists(wav)) continue;
    const auto samples = test::read_wav_samples(wav);
    if (samples && samples_after_first_sound(*samples) > 44'100 / 2) {
      copied = copy_of_one_moment(wav, copy);
    }
  }
  ::kill(pid, SIGTERM);  // SDL turns it into a quit event
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(copied) << "no sound recorded within a minute";

  const std::string quoted = test::shell_quoted(copy.string());
  EXPECT_EQ(test::command_output("soxi -r " + quoted), "44100");
  EXPECT_EQ(test::command_output("soxi -c " + quoted), "1");
  EXPECT_EQ(test::command_output("soxi -b " + quoted), "16");
  const uintmax_t size = fs::file_size(copy);
  EXPECT_EQ(test::command_output("soxi -s " + quoted), std::to_string((size - 44) / 2));
  const auto samples = test::read_wav_samples(copy);
  ASSERT_TRUE(samples);
  // A host that falls behind gets silence put in between frames; the tone's
  // own samples are continuous in emulated time.
  EXPECT_NEAR(test::spectrum_peak_hz(test::without_inserted_silence(*samples), 150.0, 300.0, 0.05),
              1e6 / (16.0 * 284), 1.0);

  // After the quit the whole recording is still a valid file.
  const uintmax_t final_size = fs::file_size(wav);
  EXPECT_GE(final_size, size);
  EXPECT_EQ(test::command_output("soxi -s " + test::shell_quoted(wav.string())), std::to_string((final_size - 44) / 2));
}
#endif

}  // namespace
}  // namespace corvina
