#include <SDL2/SDL.h>

#include "corvina/audio/alsa_messages.h"
#include "corvina/audio/audio_marks.h"
#include "corvina/audio/audio_sink.h"

namespace corvina {

namespace {

// Holds SDL's audio subsystem: every successful SDL_InitSubSystem is
// matched by one SDL_QuitSubSystem.
class AudioSubsystem {
 public:
  AudioSubsystem() = default;
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  ~AudioSubsystem() {
    if (held_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool init() {
    held_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return held_;
  }

 private:
  bool held_ = false;
};

class SdlAudioSink final : public AudioSink {
 public:
  SdlAudioSink() = default;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;
  ~SdlAudioSink() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }

  Result<void> open() {
    if (!subsystem_.init()) return make_error(SDL_GetError());
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(AUDIO_SAMPLE_RATE);
    wanted.format = AUDIO_F32LSB;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = nullptr;  // queued: the main loop pushes each frame
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) return make_error(SDL_GetError());
    SDL_PauseAudioDevice(device_, 0);
    return {};
  }

  uint32_t queued_bytes() override { return SDL_GetQueuedAudioSize(device_); }

  void queue(std::span<const float> samples) override {
    const auto bytes = static_cast<Uint32>(samples.size_bytes());
    if (SDL_QueueAudio(device_, samples.data(), bytes) != 0) SDL_ClearError();
  }

 private:
  // For the sink's whole life, set-up and playback (SDL's audio thread
  // reports underruns through alsa-lib), and put back only after the
  // subsystem has gone.
  AlsaMessagesToLog alsa_messages_;
  AudioSubsystem subsystem_;  // released after the device closes
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

Result<std::unique_ptr<AudioSink>> open_sdl_audio_sink() {
  auto sink = std::make_unique<SdlAudioSink>();
  if (Result<void> opened = sink->open(); !opened.ok()) return opened.error();
  return std::unique_ptr<AudioSink>(std::move(sink));
}

}  // namespace corvina
