/*
 * Tests the WAV recording of the audio output: sample conversion and header layout, a file kept
 * valid after every pushed frame, and how opening handles missing folders, a full disk,
 * non-regular files and an old file. Small helpers read little-endian fields back, stand in for
 * the sound device, lower the file size limit, and bound an open that could block on a FIFO. Each
 * fixture test gets its own temporary directory and drains the log in SetUp, so that only its own
 * messages are compared.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <future>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "base/applog.h"
#include "corvina/audio/audio_output.h"
#include "corvina/audio/wav_recording.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The top byte is widened before its 24-bit shift so that a high bit of 1 does not reach int's
// sign bit.
uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
int16_t i16_at(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Unlike the zero-level sink in the silence test, this one keeps the output from adding silence,
// so the file holds exactly the pushed samples.
class NullSink final : public AudioSink {
 public:
  uint32_t queued_bytes() override { return 10'000; }  // between the marks: no padding
  void queue(std::span<const float>) override {}
};

// Lowers the process's file size limit (a write past it fails with EFBIG
// instead of raising SIGXFSZ) for the life of the object.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered, because its default action ends the process on
  // the first write past the limit.
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Restores the saved limit first and then the saved handler, so no write runs under the low
  // limit with the default signal action back in place.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

// Runs `open` (which opens `path`), given up on after 60 s: an open of a
// FIFO that waits for a reader is then released by one, so the test fails
// instead of hanging.
template <class Open>
auto open_without_waiting(const fs::path& path, Open open) -> std::optional<decltype(open())> {
  // The open runs on its own thread so that this thread can stop waiting after the timeout.
  std::future<decltype(open())> opened = std::async(std::launch::async, open);
  if (opened.wait_for(60s) == std::future_status::ready) return opened.get();
  // A non-blocking read-only open of a FIFO returns at once, and it lets a writer that is stuck in
  // open go on.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  // The async future must finish before the reader is closed, or the writer could still be waiting
  // on the FIFO.
  opened.wait();
  if (reader >= 0) ::close(reader);
  return std::nullopt;
}

// Values are scaled by 32,000 and truncated toward zero: 0.99999 gives 31999.68, which becomes
// 31999; 0.00003 gives 0.96, which becomes 0; out-of-range values and infinities clamp to ±32000,
// and NaN gives 0.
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
  // RIFF size is the file length minus 8: 36 header bytes after it plus 44,100 samples × 2 bytes =
  // 88,236.
  EXPECT_EQ(u32_at(bytes, 4), 88'236U);
  EXPECT_EQ(std::memcmp(&h[8], "WAVEfmt ", 8), 0);
  // The fmt chunk is 16 bytes; format 1 (PCM) and 1 channel follow.
  EXPECT_EQ(u32_at(bytes, 16), 16U);
  EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1);
  EXPECT_EQ(u32_at(bytes, 24), 44'100U);
  // Byte rate is 44,100 Hz × 2 bytes per sample; block align is 2 and the sample size is 16 bits.
  EXPECT_EQ(u32_at(bytes, 28), 88'200U);
  EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2);
  EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
  EXPECT_EQ(std::memcmp(&h[36], "data", 4), 0);
  EXPECT_EQ(u32_at(bytes, 40), 88'200U);
  // The largest count still fits; its sizes do not wrap.
  const auto last = wav_header(WAV_MAX_SAMPLES);
  const std::vector<uint8_t> last_bytes(last.begin(), last.end());
  // If 36 + data size wrapped around 32 bits, the RIFF size would come out smaller than the data
  // size.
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
  // Right after opening, the file holds only the header.
  EXPECT_EQ(test::read_file_bytes(path).size(), 44U);

  audio->volume = 1.0F;
  // 882 samples is 1/50 s at 44,100 Hz; 50 frames make 44,100 samples, which is 88,200 bytes plus
  // the 44-byte header = 88,244.
  for (int frame = 0; frame < 50; ++frame) {
    push_audio_frame(*audio, std::vector<float>(882, 0.0F));
    const auto bytes = test::read_file_bytes(path);
    ASSERT_EQ(bytes.size(), 44U + 2 * 882U * (frame + 1));
    // Both size fields are rewritten after every frame, so the file can be read as a valid WAV at
    // any point.
    ASSERT_EQ(u32_at(bytes, 40), bytes.size() - 44);
    ASSERT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  }
  EXPECT_EQ(test::read_file_bytes(path).size(), 88'244U);

  // Closing two seconds after the start, with one second of sound recorded, gives the logged ratio
  // of 0.5.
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
  // With the sink reporting nothing queued, 2,646 zero samples (0.06 s at 44,100 Hz) come before
  // the single pushed value.
  ASSERT_EQ(bytes.size(), 44U + 2 * (2646U + 1U));
  EXPECT_EQ(i16_at(bytes, 44), 0);
  EXPECT_EQ(i16_at(bytes, 44 + 2 * 2646), 32000);  // 1.2 through the filter from rest is 1.2, clamped
}

TEST_F(WavRecordingTest, AnUncreatableFileMeansNoRecording) {
  // The parent folder does not exist, so the file cannot be created.
  const fs::path missing = dir.path() / "no such folder" / "out.wav";
  std::optional<AudioOutput> audio =
      open_audio_output_with(std::make_unique<NullSink>(), missing.string(), AudioClock::now());
  EXPECT_EQ(take_log_messages(),
            std::vector<std::string>{"Can't record the audio output: No such file or directory"});
  EXPECT_FALSE(audio->wav_dump);
  EXPECT_FALSE(fs::exists(missing));
  // With no recording, pushing and closing must still work and log nothing more.
  push_audio_frame(*audio, std::vector<float>(10, 0.1F));
  close_audio_output(audio);
  EXPECT_TRUE(take_log_messages().empty());
}

// A file size limit stands for a full disk: the first block reaches the file
// only in part, the next write fails. The header must not claim samples that
// never reached the file.
TEST_F(WavRecordingTest, FailedWritesAreNotCounted) {
  Result<WavRecording> recording = WavRecording::create(path);
  ASSERT_TRUE(recording.ok()) << recording.error().message;
  {
    // Room for the header and 30 samples: the first 100-sample append gets only 30 samples onto
    // disk, and the second append fails completely.
    const FileSizeLimit limit(WAV_HEADER_BYTES + 2 * 30);
    recording.value().append(std::vector<float>(100, 0.5F));
    recording.value().append(std::vector<float>(100, 0.5F));
  }
  // Only the samples that actually reached the file are counted.
  EXPECT_EQ(recording.value().samples_written(), 30U);
  const auto bytes = test::read_file_bytes(path);
  ASSERT_EQ(bytes.size(), WAV_HEADER_BYTES + 2 * 30U);
  EXPECT_EQ(u32_at(bytes, 40), 2 * 30U);
  // The last sample that fit holds 0.5 × 32,000.
  EXPECT_EQ(i16_at(bytes, WAV_HEADER_BYTES + 2 * 29), 16000);
}

// The recording is opened at start-up, before any window: whatever the path
// names, the open answers at once, and only a regular file is written.
TEST_F(WavRecordingTest, RefusesAnythingButARegularFileWithoutWaiting) {
  const fs::path target = dir.path() / "kept.wav";
  { std::ofstream(target) << "kept"; }
  const fs::path fifo = dir.path() / "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path fifo_with_reader = dir.path() / "read.wav";
  ASSERT_EQ(::mkfifo(fifo_with_reader.c_str(), 0600), 0);
  // The reader is opened non-blocking so that setting it up does not wait for a writer.
  const int reader = ::open(fifo_with_reader.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const fs::path link = dir.path() / "link.wav";
  fs::create_symlink(target, link);
  const fs::path dangling = dir.path() / "dangling.wav";
  fs::create_symlink(dir.path() / "nowhere.wav", dangling);
  const fs::path folder = dir.path() / "folder.wav";
  fs::create_directory(folder);

  // /dev/null is a character device and folder.wav is a directory; each path must be refused with
  // the same message.
  for (const fs::path& refused : {fifo, fifo_with_reader, fs::path("/dev/null"), link, dangling, folder}) {
    SCOPED_TRACE(refused);
    const std::optional<Result<WavRecording>> recording =
        open_without_waiting(refused, [&refused] { return WavRecording::create(refused); });
    ASSERT_TRUE(recording) << "the open waited";
    ASSERT_FALSE(recording->ok());
    EXPECT_EQ(recording->error().message, "not a regular file: " + refused.string());
  }
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // the writer came and went: nothing was sent
  ::close(reader);
  EXPECT_EQ(test::read_file_bytes(target).size(), 4U);  // the link's target was not truncated
  // Opening the dangling link did not create the file it points to.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere.wav"));
}

TEST_F(WavRecordingTest, AFifoAsTheDumpPathIsOneLogLineAndNoRecording) {
  const fs::path fifo = dir.path() / "dump.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The whole audio output open is bounded too, since it opens the dump path itself.
  const std::optional<AudioOutput> audio = open_without_waiting(fifo, [&fifo] {
    return open_audio_output_with(std::make_unique<NullSink>(), fifo.string(), AudioClock::now());
  });
  ASSERT_TRUE(audio) << "the open waited";
  EXPECT_EQ(take_log_messages(),
            std::vector<std::string>{"Can't record the audio output: not a regular file: " + fifo.string()});
  EXPECT_FALSE(audio->wav_dump);
}

TEST_F(WavRecordingTest, CreateTruncatesAnOldFile) {
  { std::ofstream(path) << std::string(1000, 'x'); }
  // Opening a 1,000-byte old file leaves only a header with a data size of 0.
  ASSERT_TRUE(WavRecording::create(path).ok());
  const auto bytes = test::read_file_bytes(path);
  ASSERT_EQ(bytes.size(), 44U);
  EXPECT_EQ(u32_at(bytes, 40), 0U);
}

}  // namespace
}  // namespace corvina
