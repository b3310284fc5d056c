// Where the audio output's samples go: the queued SDL audio device in the
// program, a recording fake in tests (so the queue marks are checked exactly).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"

namespace corvina {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Bytes queued and not yet played (f32 mono: 4 per sample).
  virtual uint32_t queued_bytes() = 0;
  // Queues samples behind those already queued; errors are dropped.
  virtual void queue(std::span<const float> samples) = 0;
};

// SDL's default playback device, opened without a callback for 44,100 Hz f32
// mono with a 512-sample buffer (SDL converts when the hardware differs), and
// started. Holds SDL's audio subsystem while it lives. The error carries
// SDL's text.
Result<std::unique_ptr<AudioSink>> open_sdl_audio_sink();

}  // namespace corvina
