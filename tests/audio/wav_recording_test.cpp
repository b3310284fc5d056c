#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "core/applog.h"
#include "corvina/audio/audio_output.h"
#include "corvina/audio/wav_recording.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
int16_t i16_at(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

class NullSink final : public AudioSink {
 public:
  uint32_t queued_bytes() override { return 10'000; }  // between the marks: no padding
  void queue(std::span<const float>) override {}
};

TEST(WavSample, ClampScaleAndTruncate) {
  const std::vector<std::pair<float, int16_t>> cases = {
      {1.2F, 32000},    {-1.5F, -32000}, {0.99999F, 31999}, {-0.99999F, -31999}, {1.0F, 32000},
      {0.0F, 0},        {0.5F, 16000},   {0.00003F, 0},     {-0.00003F, 0},      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-std::numeric_limits<float>::infinity(), -32000}, {std::numeric_limits<float>::infinity(), 32000},
  };
  for (const auto& [value, sample] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(wav_sample(value), sample);
  }
}

TEST(WavHeader, FieldsForAGivenCount) {
  const auto h = wav_header(44'100);
  const std::vector<uint8_t> bytes(h.begin(), h.end());
  EXPECT_EQ(std::memcmp(h.data(), "RIFF", 4), 0);
  EXPECT_EQ(u32_at(bytes, 4), 88'236U);
  EXPECT_EQ(std::memcmp(&h[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32_at(bytes, 16), 16U);
  EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1);
  EXPECT_EQ(u32_at(bytes, 24), 44'100U);
  EXPECT_EQ(u32_at(bytes, 28), 88'200U);
  EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2);
  EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
  EXPECT_EQ(std::memcmp(&h[36], "data", 4), 0);
  EXPECT_EQ(u32_at(bytes, 40), 88'200U);
  // The largest count still fits; its sizes do not wrap.
  const auto last = wav_header(WAV_MAX_SAMPLES);
  const std::vector<uint8_t> last_bytes(last.begin(), last.end());
  EXPECT_GE(u32_at(last_bytes, 4), u32_at(last_bytes, 40));
  EXPECT_EQ(u32_at(last_bytes, 4), 36 + 2 * WAV_MAX_SAMPLES);
}

class WavRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { take_log_messages(); }
  test::TempDir dir;
  const fs::path path = dir.path() / "out.wav";
};

TEST_F(WavRecordingTest, ValidAfterEveryFrameAndSizedByTheSamplesWritten) {
  const AudioClock::time_point t0 = AudioClock::now();
  std::optional<AudioOutput> audio = open_audio_output_with(std::make_unique<NullSink>(), path.string(), t0);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Recording the audio output to " + path.string()});
  ASSERT_TRUE(audio->wav_dump);
  EXPECT_EQ(test::read_file_bytes(path).size(), 44U);

  audio->volume = 1.0F;
  for (int frame = 0; frame < 50; ++frame) {
    push_audio_frame(*audio, std::vector<float>(882, 0.0F));
    const auto bytes = test::read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 44U + 2 * 882U * (frame + 1));
    ASSERT_EQ(u32_at(bytes, 40), bytes.size() - 44);
    ASSERT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  }
  EXPECT_EQ(test::read_file_bytes(path).size(), 88'244U);

  close_audio_output(audio, t0 + 2s);
  EXPECT_EQ(take_log_messages(),
            std::vector<std::string>{"Audio recording closed: 1.00 s of sound for 2.00 s of real time (ratio 0.5000 "
                                     "- 1.0000 means the sound is not stretched)"});
  const auto bytes = test::read_file_bytes(path);
  EXPECT_EQ(bytes.size(), 88'244U);
  EXPECT_EQ(u32_at(bytes, 4), 88'236U);
  EXPECT_EQ(u32_at(bytes, 40), 88'200U);
}

TEST_F(WavRecordingTest, RecordsTheQueuedValuesSilenceIncluded) {
  struct EmptySink final : AudioSink {
    uint32_t queued_bytes() override { return 0; }
    void queue(std::span<const float>) override {}
  };
  std::optional<AudioOutput> audio =
      open_audio_output_with(std::make_unique<EmptySink>(), path.string(), AudioClock::now());
  audio->volume = 1.0F;
  push_audio_frame(*audio, std::vector<float>{1.2F});
  close_audio_output(audio);
  const auto bytes = test::read_file_bytes(path);
  ASSERT_EQ(bytes.size(), 44U + 2 * (2646U + 1U));
  EXPECT_EQ(i16_at(bytes, 44), 0);
  EXPECT_EQ(i16_at(bytes, 44 + 2 * 2646), 32000);  // 1.2 through the filter from rest is 1.2, clamped
}

TEST_F(WavRecordingTest, AnUncreatableFileMeansNoRecording) {
  const fs::path missing = dir.path() / "no such folder" / "out.wav";
  std::optional<AudioOutput> audio =
      open_audio_output_with(std::make_unique<NullSink>(), missing.string(), AudioClock::now());
  EXPECT_EQ(take_log_messages(),
            std::vector<std::string>{"Can't record the audio output: No such file or directory"});
  EXPECT_FALSE(audio->wav_dump);
  EXPECT_FALSE(fs::exists(missing));
  push_audio_frame(*audio, std::vector<float>(10, 0.1F));
  close_audio_output(audio);
  EXPECT_TRUE(take_log_messages().empty());
}

// A full disk: /dev/full takes no byte. The header must not claim samples
// that never reached the file.
TEST_F(WavRecordingTest, FailedWritesAreNotCounted) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Result<WavRecording> recording = WavRecording::create("/dev/full");
  ASSERT_TRUE(recording.ok()) << recording.error().message;
  recording.value().append(std::vector<float>(100, 0.5F));
  EXPECT_EQ(recording.value().samples_written(), 0U);
}

TEST_F(WavRecordingTest, CreateTruncatesAnOldFile) {
  { std::ofstream(path) << std::string(1000, 'x'); }
  ASSERT_TRUE(WavRecording::create(path).ok());
  const auto bytes = test::read_file_bytes(path);
  ASSERT_EQ(bytes.size(), 44U);
  EXPECT_EQ(u32_at(bytes, 40), 0U);
}

}  // namespace
}  // namespace corvina
