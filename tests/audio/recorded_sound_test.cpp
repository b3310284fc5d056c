// The CPC's own sound through the audio output into a WAV recording, and the
// real SDL device opened on SDL's dummy driver.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/chips/psg.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "corvina/audio/audio_output.h"
#include "program_support.h"
#include "spectrum.h"
#include "support/rom_machine.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

// Neither full nor empty: every frame is queued as it comes, as on a device
// that plays at exactly the emulated rate.
class SteadySink final : public AudioSink {
 public:
  uint32_t queued_bytes() override { return 8'000; }
  void queue(std::span<const float>) override {}
};

uint32_t run_frame(Machine& machine, Autotype& typing) {
  machine.frame_done = 0;
  uint32_t total = 0;
  while (machine.running != 0 && machine.frame_done == 0 && total < 159'744) {
    const uint32_t t = step_machine(machine);
    autotype_tick(typing, machine.psg, t);
    total += t;
  }
  return total;
}

TEST(RecordedSound, BasicSoundCommandPeaksAtItsPitchInTheRecording) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built).value();
  test::TempDir dir;
  const fs::path wav = dir.path() / "sound.wav";
  std::optional<AudioOutput> audio =
      open_audio_output_with(std::make_unique<SteadySink>(), wav.string(), AudioClock::now());
  ASSERT_TRUE(audio->wav_dump);
  audio->volume = clamp_volume(machine.volume);

  // Tone period 284 on channel A: 1 MHz / (16 x 284) = 220.07 Hz for 0.2 s.
  Autotype typing = parse_autotype_text("SOUND 1,284\r");
  typing.timer = 4'000'000;  // after BASIC's prompt
  for (int frame = 0; frame < 250; ++frame) {
    run_frame(machine, typing);
    push_audio_frame(*audio, take_audio_samples(machine.psg.sound));
  }
  ASSERT_EQ(typing.state, AutotypeState::Done);
  EXPECT_EQ(audio->frames_dropped, 0U);
  close_audio_output(audio);

  const auto samples = test::read_wav_samples(wav);
  ASSERT_TRUE(samples);
  EXPECT_NEAR(test::spectrum_peak_hz(*samples, 150.0, 300.0, 0.05), 1e6 / (16.0 * 284), 1.0);
}

TEST(SdlAudioDevice, DummyDriverPlaysAndRecords) {
  test::TempDir dir;
  const fs::path wav = dir.path() / "dummy.wav";
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", wav.string());
  take_log_messages();
  std::optional<AudioOutput> audio = open_audio_output();
  ASSERT_TRUE(audio) << ::testing::PrintToString(take_log_messages());
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Recording the audio output to " + wav.string()});
  push_audio_frame(*audio, std::vector<float>(882, 0.3F));
  EXPECT_GT(audio->sink->queued_bytes(), 0U);
  close_audio_output(audio);
  const auto log = take_log_messages();
  ASSERT_EQ(log.size(), 1U);
  EXPECT_EQ(log[0].rfind("Audio recording closed: 0.08 s of sound for ", 0), 0U) << log[0];
  EXPECT_EQ(fs::file_size(wav), 44U + 2 * (2646U + 882U));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);  // the hold on the subsystem went with the device
}

TEST(SdlAudioDevice, NoDriverDisablesTheAudio) {
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "no-such-driver");
  take_log_messages();
  EXPECT_FALSE(open_audio_output());
  const auto log = take_log_messages();
  ASSERT_EQ(log.size(), 1U);
  EXPECT_EQ(log[0].rfind("Audio disabled: ", 0), 0U) << log[0];
  EXPECT_GT(log[0].size(), std::string("Audio disabled: ").size());
}

// Points the standard error stream (descriptor 2) at a file for the life of
// the object.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
  ~StandardErrorCapture() { release(); }
  // The stream back where it was; what was written meanwhile.
  std::string release() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    const std::vector<uint8_t> bytes = test::read_file_bytes(file_);
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

// SDL's ALSA driver on a machine without a sound card: alsa-lib's complaints
// are in the log, not on the standard error stream, which is kept for the one
// fatal error line. alsa-lib is given a configuration whose only card does
// not exist, so a machine that has a sound card looks like one without.
TEST(SdlAudioDevice, WithoutASoundCardAlsaLibSpeaksToTheLogNotToStandardError) {
  test::TempDir dir;
  const fs::path alsa_config = dir.path() / "alsa.conf";
  std::ofstream(alsa_config) << "pcm.!default { type hw card \"no_such_card\" }\n"
                                 "ctl.!default { type hw card \"no_such_card\" }\n";
  test::EnvironmentVariable config("ALSA_CONFIG_PATH", alsa_config.string());
  test::EnvironmentVariable driver("SDL_AUDIODRIVER", "alsa");
  take_log_messages();
  StandardErrorCapture errors(dir.path() / "stderr.txt");
  std::optional<AudioOutput> audio = open_audio_output();
  const bool opened = audio.has_value();
  close_audio_output(audio);
  const std::string error_text = errors.release();
  const std::vector<std::string> log = take_log_messages();
  ASSERT_FALSE(opened) << "alsa-lib found a card that does not exist";
  EXPECT_EQ(error_text, "");
  ASSERT_GE(log.size(), 2U);
  EXPECT_TRUE(test::starts_with(log.front(), "ALSA lib ")) << ::testing::PrintToString(log);
  EXPECT_TRUE(test::starts_with(log.back(), "Audio disabled: ")) << ::testing::PrintToString(log);
}

TEST(SdlAudioDevice, ADumpPathThatIsNotUtf8IsNotSet) {
  test::EnvironmentVariable dump("AMSTRAD_AUDIO_DUMP", std::string("out\xff.wav"));
  EXPECT_EQ(audio_dump_path_from_environment(), std::nullopt);
  test::EnvironmentVariable unset("AMSTRAD_AUDIO_DUMP", std::nullopt);
  EXPECT_EQ(audio_dump_path_from_environment(), std::nullopt);
}

}  // namespace
}  // namespace corvina
