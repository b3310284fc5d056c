// The WAV recording of the audio output (16-bit PCM, mono, 44,100 Hz), asked
// for with AMSTRAD_AUDIO_DUMP. The header is rewritten after every block, so a
// copy of the file taken at any moment, or the file left by a crash, is a
// valid WAV file.
//
// A recording grows for the whole run and must be readable while it grows, so
// it cannot go through a temporary file renamed at the end. It is kept
// consistent instead: samples are written at their own offset (44 + 2 x n, so
// a short write is overwritten by the next block rather than left in the
// middle), and the header counts only the samples that reached the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace corvina {

inline constexpr uint32_t WAV_HEADER_BYTES = 44;
// The most samples whose RIFF size (36 + 2 x n) still fits in 32 bits: about
// 13.5 hours. The recording stops there rather than write a header whose
// sizes have wrapped round.
inline constexpr uint32_t WAV_MAX_SAMPLES = (UINT32_MAX - 36) / 2;

// The 44-byte header for `samples` 16-bit mono samples at 44,100 Hz.
std::array<uint8_t, WAV_HEADER_BYTES> wav_header(uint32_t samples);

class WavRecording {
 public:
  // Creates (or truncates) the file and writes an empty recording's header.
  // Only a regular file, or a new one, is recorded into: a FIFO, a device, a
  // link or anything else gives "not a regular file: {path}" at once, never a
  // wait. Other errors carry the system's text.
  static Result<WavRecording> create(const std::filesystem::path& path);

  WavRecording(const WavRecording&) = delete;
  WavRecording& operator=(const WavRecording&) = delete;
  WavRecording(WavRecording&& other) noexcept;
  WavRecording& operator=(WavRecording&& other) noexcept;
  ~WavRecording();

  // Appends the values as 16-bit samples (wav_sample), then rewrites the
  // header. Write errors are not reported; the header then counts only what
  // was written.
  void append(std::span<const float> values);

  // Rewrites the header and flushes the file to disk.
  void finish();

  uint32_t samples_written() const { return samples_written_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  WavRecording(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void write_header();

  int fd_ = -1;
  std::filesystem::path path_;
  uint32_t samples_written_ = 0;
  bool full_logged_ = false;
  std::vector<uint8_t> block_;  // conversion buffer, reused
};

}  // namespace corvina
