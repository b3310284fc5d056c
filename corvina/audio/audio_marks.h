// The decisions of the audio output, kept free of SDL: how the device queue is
// held between its low and high marks, the DC-blocking filter, the volume
// clamp and the float to 16-bit conversion of the recording.
//
// Emulated time and the sound card's clock drift apart, so the queue either
// fills or drains over minutes. Above the high mark (about 100 ms queued) a
// whole frame is dropped; below the low mark (20 ms) silence is put first to
// bring the queue back to 60 ms. Whole-frame corrections are audible as a
// click at most once in a long while, which is cheaper than resampling.
#pragma once

#include <cstdint>
#include <span>

namespace corvina {

inline constexpr uint32_t AUDIO_SAMPLE_RATE = 44'100;
inline constexpr uint32_t AUDIO_QUEUE_MAX_BYTES = 17'643;
inline constexpr uint32_t AUDIO_QUEUE_LOW_BYTES = 3'528;
inline constexpr uint32_t AUDIO_REFILL_TARGET_SAMPLES = 2'646;
inline constexpr float DC_BLOCK_POLE = 0.9972F;
inline constexpr float WAV_SAMPLE_SCALE = 32'000.0F;
inline constexpr uint32_t AUDIO_BYTES_PER_SAMPLE = 4;  // f32 mono

struct QueueDecision {
  bool drop_frame = false;
  uint32_t silence_samples = 0;  // zeros put in front of the frame

  friend bool operator==(const QueueDecision&, const QueueDecision&) = default;
};

// What to do with a frame when `queued_bytes` are already on the device.
QueueDecision decide_audio_queue(uint32_t queued_bytes);

// The DC-blocking filter's state: previous input and output.
struct DcFilter {
  float prev_input = 0.0F;
  float output = 0.0F;
};

// One sample through the filter y[n] = pole * y[n-1] + x[n] - x[n-1], in f32.
// A sample that is not a finite number counts as 0, so it cannot poison the
// filter state (and every later sample) for the rest of the run.
float dc_filter_step(DcFilter& filter, float sample);

// A dropped frame: its samples run through the filter and their outputs are
// thrown away, so the state the next frame starts from is the one it would
// have had if the frame had been played. Keeping the output while only the
// previous input moved on left a step of up to three times a square wave's
// peak (a loud click) at every drop; this way a drop is a gap in time.
void dc_filter_skip(DcFilter& filter, std::span<const float> samples);

// The output gain: clamped to 0..1, NaN as 0.
float clamp_volume(float volume);

// One output value as a 16-bit sample of the recording: clamped to -1..1,
// scaled by 32,000, converted toward zero; NaN as 0 (converting a NaN to an
// integer is undefined).
int16_t wav_sample(float value);

}  // namespace corvina
