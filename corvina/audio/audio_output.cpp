/*
 * Opens, feeds and closes the audio output around an AudioSink. For each frame, push_audio_frame
 * asks decide_audio_queue about the sink's backlog. It then either filters and drops the samples,
 * or queues optional leading silence plus filtered, volume-scaled samples to the sink and any WAV
 * recording. take_audio_statistics reads and resets the counters, and close_audio_output finishes
 * the recording before destroying the output.
 */
#include "corvina/audio/audio_output.h"

#include <cstdlib>

#include "base/applog.h"
#include "base/text_format.h"
#include "base/utf8.h"

namespace corvina {

std::optional<std::string> audio_dump_path_from_environment() {
  const char* value = std::getenv("AMSTRAD_AUDIO_DUMP");
  // An unset variable, or one that is not valid UTF-8, means no recording.
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

AudioOutput open_audio_output_with(std::unique_ptr<AudioSink> sink, const std::optional<std::string>& dump_path,
                                   AudioClock::time_point now) {
  AudioOutput audio;
  audio.sink = std::move(sink);
  audio.audio_started_at = now;
  if (dump_path) {
    Result<WavRecording> recording = WavRecording::create(*dump_path);
    // A recording that cannot be created is logged and skipped; sound still plays.
    if (recording.ok()) {
      audio.wav_dump.emplace(std::move(recording).value());
      log_message(format("Recording the audio output to {}", *dump_path));
    } else {
      log_message(format("Can't record the audio output: {}", recording.error().message));
    }
  }
  return audio;
}

std::optional<AudioOutput> open_audio_output() {
  Result<std::unique_ptr<AudioSink>> sink = open_sdl_audio_sink();
  if (!sink.ok()) {
    log_message(format("Audio disabled: {}", sink.error().message));
    return std::nullopt;
  }
  return open_audio_output_with(std::move(sink).value(), audio_dump_path_from_environment(), AudioClock::now());
}

void push_audio_frame(AudioOutput& audio, std::span<const float> samples) {
  if (samples.empty()) return;
  const QueueDecision decision = decide_audio_queue(audio.sink->queued_bytes());
  if (decision.drop_frame) {
    audio.frames_dropped += 1;
    dc_filter_skip(audio.dc_filter, samples);
    return;
  }
  if (decision.silence_samples > 0) {
    if (audio.playback_started) {
      audio.refills += 1;
      audio.silence_samples_inserted += decision.silence_samples;
    } else {
      // Because playback_started begins false, only insertions after the first one add to the
      // refill counters.
      audio.playback_started = true;  // the start-up fill is not a refill
    }
  }
  // scratch is reused across frames; assign clears it and writes the leading zeros, e.g. 2,146
  // zeros followed by the frame's filtered samples.
  audio.scratch.assign(decision.silence_samples, 0.0F);
  for (const float sample : samples) audio.scratch.push_back(audio.volume * dc_filter_step(audio.dc_filter, sample));
  audio.sink->queue(audio.scratch);
  // The recording receives exactly what the device was given, silence and volume included.
  if (audio.wav_dump) audio.wav_dump->append(audio.scratch);
}

std::optional<std::string> take_audio_statistics(AudioOutput& audio) {
  std::optional<std::string> line;
  if (audio.refills != 0 || audio.frames_dropped != 0) {
    // For example, 4,410 inserted samples at 44,100 Hz are reported as 100 ms.
    const float silence_ms = static_cast<float>(audio.silence_samples_inserted) * 1000.0F / AUDIO_SAMPLE_RATE;
    line = format("Audio: {} refill(s) ({:.0f} ms of silence inserted), {} frame(s) dropped, queue {} samples",
                  audio.refills, silence_ms, audio.frames_dropped, audio.sink->queued_bytes() / AUDIO_BYTES_PER_SAMPLE);
  }
  audio.refills = 0;
  audio.frames_dropped = 0;
  audio.silence_samples_inserted = 0;
  return line;
}

void close_audio_output(std::optional<AudioOutput>& audio, AudioClock::time_point now) {
  if (!audio) return;
  if (audio->wav_dump) {
    WavRecording& recording = *audio->wav_dump;
    const float real = std::chrono::duration<float>(now - audio->audio_started_at).count();
    const float sound = static_cast<float>(recording.samples_written()) / AUDIO_SAMPLE_RATE;
    recording.finish();
    log_message(format("Audio recording closed: {:.2f} s of sound for {:.2f} s of real time (ratio {:.4f} - 1.0000 "
                       "means the sound is not stretched)",
                       sound, real, sound / real));
  }
  audio.reset();  // device closed, subsystem released, buffer freed, file closed
}

}  // namespace corvina
