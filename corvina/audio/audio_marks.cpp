/*
 * Pure helpers called for each audio frame. decide_audio_queue compares the device backlog with
 * the marks, and the filter, volume and sample conversions turn NaN and out-of-range values into
 * defined results.
 */
#include "corvina/audio/audio_marks.h"

#include <algorithm>
#include <cmath>

namespace corvina {

QueueDecision decide_audio_queue(uint32_t queued_bytes) {
  if (queued_bytes > AUDIO_QUEUE_MAX_BYTES) return {.drop_frame = true, .silence_samples = 0};
  if (queued_bytes < AUDIO_QUEUE_LOW_BYTES) {
    // Silence tops the queue up to the target: 2,000 bytes queued is 500 samples, so 2,146 zeros
    // go in front.
    return {.drop_frame = false, .silence_samples = AUDIO_REFILL_TARGET_SAMPLES - queued_bytes / AUDIO_BYTES_PER_SAMPLE};
  }
  return {};
}

float dc_filter_step(DcFilter& filter, float sample) {
  const float input = std::isfinite(sample) ? sample : 0.0F;
  const float output = DC_BLOCK_POLE * filter.output + (input - filter.prev_input);
  filter.prev_input = input;
  filter.output = output;
  return output;
}

void dc_filter_skip(DcFilter& filter, std::span<const float> samples) {
  for (const float sample : samples) dc_filter_step(filter, sample);
}

float clamp_volume(float volume) {
  if (std::isnan(volume)) return 0.0F;
  return std::clamp(volume, 0.0F, 1.0F);
}

int16_t wav_sample(float value) {
  if (std::isnan(value)) return 0;
  const float scaled = std::clamp(std::clamp(value, -1.0F, 1.0F) * WAV_SAMPLE_SCALE, -32'768.0F, 32'767.0F);
  return static_cast<int16_t>(scaled);  // toward zero
}

}  // namespace corvina
