// The emulator's sound on the host: once a frame the main loop hands over the
// machine's samples (44,100 Hz mono f32 with a DC offset); they go through a
// DC-blocking filter and the volume into the audio sink, whose queue is held
// between a low and a high mark (audio_marks.h), and, when AMSTRAD_AUDIO_DUMP
// names a file, into a WAV recording of exactly what was queued, silence
// included.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corvina/audio/audio_marks.h"
#include "corvina/audio/audio_sink.h"
#include "corvina/audio/wav_recording.h"

namespace corvina {

using AudioClock = std::chrono::steady_clock;

struct AudioOutput {
  std::unique_ptr<AudioSink> sink;
  std::optional<WavRecording> wav_dump;
  std::vector<float> scratch;  // each frame's output, reused so queuing does not allocate
  AudioClock::time_point audio_started_at{};
  uint64_t silence_samples_inserted = 0;  // this statistics second
  float volume = 0.5F;                    // set by the main loop before each frame (clamp_volume)
  DcFilter dc_filter;
  uint32_t refills = 0;         // silence insertions this statistics second, the first one not counted
  uint32_t frames_dropped = 0;  // this statistics second
  bool playback_started = false;
};

// The audio output on SDL's default device, started now, with the recording
// that AMSTRAD_AUDIO_DUMP asks for. Nothing, after "Audio disabled: {}", when
// no device can be opened; the program then runs silent and unrecorded.
std::optional<AudioOutput> open_audio_output();

// The same over a given sink: the seam for tests. `dump_path` as the
// environment variable would give it.
AudioOutput open_audio_output_with(std::unique_ptr<AudioSink> sink, const std::optional<std::string>& dump_path,
                                   AudioClock::time_point now);

// AMSTRAD_AUDIO_DUMP when it is set to valid UTF-8 text.
std::optional<std::string> audio_dump_path_from_environment();

// Queues one frame's samples; no samples, nothing at all happens.
void push_audio_frame(AudioOutput& audio, std::span<const float> samples);

// The once-a-second statistics line, when the second saw a refill or a
// dropped frame; the counters are reset either way. The main loop calls it
// only while the `debugger` table's `audio` switch is on.
std::optional<std::string> take_audio_statistics(AudioOutput& audio);

// Tear-down: finishes the recording with its closing log line, closes the
// device. Nothing when `audio` is empty; it is empty afterwards.
void close_audio_output(std::optional<AudioOutput>& audio, AudioClock::time_point now = AudioClock::now());

}  // namespace corvina
