// The audio output over a fake sink that records what is queued and reports
// a queued size the test sets, so the marks are checked to the byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/applog.h"
#include "corvina/audio/audio_output.h"

namespace corvina {
namespace {

using namespace std::chrono_literals;

// Stands in for the device: it reports whatever queued size the test writes into the shared State
// and records every queued span, so a test sets the queue level and then reads back exactly what
// was sent.
class FakeSink final : public AudioSink {
 public:
  struct State {
    uint32_t queued_bytes = 0;
    std::vector<std::vector<float>> frames;  // every queue call
  };
  // The State belongs to the fixture or the test and must outlive the sink.
  explicit FakeSink(State& state) : state_(state) {}
  uint32_t queued_bytes() override { return state_.queued_bytes; }
  // Each call copies its span into one new element, so frames.size() counts queue calls and any
  // padding arrives in the same element as its frame.
  void queue(std::span<const float> samples) override { state_.frames.emplace_back(samples.begin(), samples.end()); }

 private:
  State& state_;
};

class AudioOutputTest : public ::testing::Test {
 protected:
  // nullopt opens the output with no recording path; the log is emptied so tests see only what
  // they cause.
  AudioOutputTest() : audio(open_audio_output_with(std::make_unique<FakeSink>(sink), std::nullopt, t0)) {
    take_log_messages();
  }

  // Counts the padding in front of a frame; the frame's own samples come out non-zero, so the
  // count stops at the first of them.
  size_t leading_zeros(const std::vector<float>& queued) {
    size_t n = 0;
    while (n < queued.size() && queued[n] == 0.0F) ++n;
    return n;
  }

  // Declared before audio, as t0 is, because audio's initializer uses both; members are built in
  // declaration order.
  FakeSink::State sink;
  const AudioClock::time_point t0 = AudioClock::now();
  AudioOutput audio;
  // 882 samples are one 20 ms frame at 44,100 Hz; the 2646-sample fill target is three of them.
  const std::vector<float> frame = std::vector<float>(882, 0.25F);
};

// The queue starts at 0 bytes, so the first frame is padded to 2646 samples; this start-up fill
// counts neither as a refill nor as inserted silence.
TEST_F(AudioOutputTest, FirstFramePadsToTheTargetWithoutCountingARefill) {
  push_audio_frame(audio, frame);
  ASSERT_EQ(sink.frames.size(), 1U);
  EXPECT_EQ(sink.frames[0].size(), 2646U + 882U);
  EXPECT_EQ(leading_zeros(sink.frames[0]), 2646U);
  EXPECT_EQ(audio.refills, 0U);
  EXPECT_EQ(audio.silence_samples_inserted, 0U);
  EXPECT_TRUE(audio.playback_started);
}

TEST_F(AudioOutputTest, QueueMarks) {
  push_audio_frame(audio, frame);  // playback started
  struct Case {
    uint32_t queued_bytes;
    bool queued;
    uint32_t silence;
  };
  // Sizes are bytes of four-byte samples: 2000 bytes are 500 samples, padded by 2646 − 500 = 2146;
  // 3527 bytes are 881 samples, one short of a frame, so a refill; from 3528 bytes (882 samples)
  // nothing is added; 17644 bytes (4411 samples, above five frames) drop the frame.
  const std::vector<Case> cases = {
      {2000, true, 2146}, {0, true, 2646},      {3527, true, 2646 - 881}, {3528, true, 0},
      {10000, true, 0},   {17643, true, 0},     {17644, false, 0},        {1'000'000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued_bytes);
    // Recorded frames and counters are cleared so each case is judged alone.
    sink.frames.clear();
    audio.refills = 0;
    audio.frames_dropped = 0;
    audio.silence_samples_inserted = 0;
    sink.queued_bytes = c.queued_bytes;
    push_audio_frame(audio, frame);
    if (!c.queued) {
      EXPECT_TRUE(sink.frames.empty());
      EXPECT_EQ(audio.frames_dropped, 1U);
      continue;
    }
    ASSERT_EQ(sink.frames.size(), 1U);
    EXPECT_EQ(sink.frames[0].size(), c.silence + frame.size());
    EXPECT_EQ(audio.refills, c.silence > 0 ? 1U : 0U);
    EXPECT_EQ(audio.silence_samples_inserted, c.silence);
    EXPECT_EQ(audio.frames_dropped, 0U);
  }
}

TEST_F(AudioOutputTest, DecideAudioQueueTable) {
  EXPECT_EQ(decide_audio_queue(0), (QueueDecision{false, 2646}));
  EXPECT_EQ(decide_audio_queue(2000), (QueueDecision{false, 2146}));
  // 3 bytes round down to zero samples, so the pad is the full target.
  EXPECT_EQ(decide_audio_queue(3), (QueueDecision{false, 2646}));
  EXPECT_EQ(decide_audio_queue(3528), (QueueDecision{false, 0}));
  EXPECT_EQ(decide_audio_queue(17643), (QueueDecision{false, 0}));
  EXPECT_EQ(decide_audio_queue(17644), (QueueDecision{true, 0}));
}

// An empty frame neither queues nor starts playback, so the start-up fill waits for the first real
// frame.
TEST_F(AudioOutputTest, AnEmptyFrameDoesNothing) {
  push_audio_frame(audio, {});
  EXPECT_TRUE(sink.frames.empty());
  EXPECT_FALSE(audio.playback_started);
}

TEST_F(AudioOutputTest, ConstantInputDecaysByThePolePerSample) {
  audio.volume = 0.8F;
  sink.queued_bytes = 5000;  // no padding: the frame alone
  // 5000 bytes are 1250 samples, between one frame and the drop mark. The first sample is 0.5 ×
  // 0.8 = 0.4, and with constant input each later one is the previous times 0.9972.
  push_audio_frame(audio, std::vector<float>(2000, 0.5F));
  const std::vector<float>& out = sink.frames.at(0);
  EXPECT_FLOAT_EQ(out[0], 0.5F * 0.8F);
  for (size_t i = 1; i < out.size(); ++i) {
    ASSERT_NEAR(out[i] / out[i - 1], 0.9972F, 1e-5F) << i;
  }
  EXPECT_NEAR(out[1999], 0.4F * std::pow(0.9972F, 1999.0F), 1e-5F);
}

// A dropped frame is a gap in time: the next frame comes out of the filter
// exactly as it would after the same frame had been played.
TEST_F(AudioOutputTest, ADroppedFrameLeavesTheFilterWhereAPlayedOneWould) {
  // An output that never drops is the reference; both outputs get the same frames and the same t0.
  FakeSink::State played_sink;
  AudioOutput played = open_audio_output_with(std::make_unique<FakeSink>(played_sink), std::nullopt, t0);
  const std::vector<std::vector<float>> frames = {std::vector<float>(100, 0.5F), std::vector<float>(100, 0.9F),
                                                  std::vector<float>(50, 0.1F)};
  for (size_t i = 0; i < frames.size(); ++i) {
    played_sink.queued_bytes = 5000;
    push_audio_frame(played, frames[i]);
    // 20000 bytes are 5000 samples, above the 4410-sample drop mark.
    sink.queued_bytes = i == 1 ? 20000 : 5000;  // the middle frame is dropped here
    push_audio_frame(audio, frames[i]);
  }
  ASSERT_EQ(audio.frames_dropped, 1U);
  ASSERT_EQ(sink.frames.size(), 2U);
  EXPECT_EQ(sink.frames.back(), played_sink.frames.back());
}

// A 440 Hz square as the sound generator makes it (between 0 and a level, so
// with a DC offset), one frame of it dropped at each of several phases: no
// later sample may stand out of the steady waveform.
TEST_F(AudioOutputTest, ADroppedFrameOfASquareWaveLeavesNoClick) {
  constexpr size_t FRAME = 882;
  constexpr int SETTLE_FRAMES = 20;  // the filter's DC step has died away (0.9972^17640 ~ 1e-22)
  const auto square_frame = [](size_t frame_index) {
    std::vector<float> samples(FRAME);
    for (size_t i = 0; i < FRAME; ++i) {
      const double cycles = static_cast<double>(frame_index * FRAME + i) * 440.0 / AUDIO_SAMPLE_RATE;
      samples[i] = cycles - std::floor(cycles) < 0.5 ? 0.3F : 0.0F;
    }
    return samples;
  };
  const auto peak = [](const std::vector<std::vector<float>>& frames, size_t from) {
    float most = 0.0F;
    for (size_t f = from; f < frames.size(); ++f) {
      for (const float v : frames[f]) most = std::max(most, std::fabs(v));
    }
    return most;
  };
  // A frame is 882 × 440 / 44100 = 8.8 cycles, so frames start at phases 0, 0.8, 0.6, 0.4 and 0.2
  // of a cycle; ten drop positions cover each phase twice.
  for (int dropped = SETTLE_FRAMES; dropped < SETTLE_FRAMES + 10; ++dropped) {
    SCOPED_TRACE(dropped);
    FakeSink::State state;
    AudioOutput output = open_audio_output_with(std::make_unique<FakeSink>(state), std::nullopt, t0);
    for (int f = 0; f < dropped + 10; ++f) {
      state.queued_bytes = f == dropped ? 20000 : 5000;
      push_audio_frame(output, square_frame(static_cast<size_t>(f)));
    }
    ASSERT_EQ(output.frames_dropped, 1U);
    // frames[i] is frame i up to the drop, frame i + 1 after it.
    const std::vector<std::vector<float>> before(state.frames.begin() + SETTLE_FRAMES / 2,
                                                 state.frames.begin() + dropped);
    // The steady peak comes from frame 10 up to the drop, past the settling; later output may
    // exceed it by at most 5%.
    const float steady = peak(before, 0);
    ASSERT_GT(steady, 0.05F);
    EXPECT_LE(peak(state.frames, static_cast<size_t>(dropped)), 1.05F * steady) << "steady peak " << steady;
  }
}

TEST_F(AudioOutputTest, NotANumberNeverReachesTheOutput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  sink.queued_bytes = 5000;
  // The second frame checks that nothing non-finite carried over through the filter's state.
  push_audio_frame(audio, std::vector<float>{0.5F, nan, std::numeric_limits<float>::infinity(), 0.5F});
  push_audio_frame(audio, std::vector<float>(10, 0.5F));
  for (const auto& queued : sink.frames) {
    for (const float v : queued) EXPECT_TRUE(std::isfinite(v));
  }
  // clamp_volume limits to 0..1 and turns NaN into 0.
  EXPECT_EQ(clamp_volume(nan), 0.0F);
  EXPECT_EQ(clamp_volume(-0.5F), 0.0F);
  EXPECT_EQ(clamp_volume(1.5F), 1.0F);
  EXPECT_EQ(clamp_volume(0.3F), 0.3F);
}

TEST_F(AudioOutputTest, StatisticsLineOnlyWhenSomethingHappenedAndCountersReset) {
  // Nothing has happened yet, so there is no line.
  EXPECT_EQ(take_audio_statistics(audio), std::nullopt);
  push_audio_frame(audio, frame);      // start-up fill
  sink.queued_bytes = 2000;
  push_audio_frame(audio, frame);      // a refill of 2,146 samples
  sink.queued_bytes = 20000;
  push_audio_frame(audio, frame);      // dropped
  // 2146 samples at 44,100 Hz are 48.7 ms, shown as 49; the queue figure is the last size read,
  // 20000 bytes / 4 = 5000 samples.
  EXPECT_EQ(take_audio_statistics(audio),
            "Audio: 1 refill(s) (49 ms of silence inserted), 1 frame(s) dropped, queue 5000 samples");
  EXPECT_EQ(audio.refills, 0U);
  EXPECT_EQ(audio.frames_dropped, 0U);
  EXPECT_EQ(audio.silence_samples_inserted, 0U);
  // Taking the line reset the counters, so a second take finds nothing.
  EXPECT_EQ(take_audio_statistics(audio), std::nullopt);
}

TEST(AudioOutputClose, NothingWhenAbsentAndNoRatioLineWithoutRecording) {
  std::optional<AudioOutput> none;
  // An absent output is left alone.
  close_audio_output(none);
  FakeSink::State state;
  std::optional<AudioOutput> audio =
      open_audio_output_with(std::make_unique<FakeSink>(state), std::nullopt, AudioClock::now());
  take_log_messages();
  close_audio_output(audio);
  // Closing empties the optional; with no recording there is no closing line.
  EXPECT_FALSE(audio);
  EXPECT_TRUE(take_log_messages().empty());
}

}  // namespace
}  // namespace corvina
