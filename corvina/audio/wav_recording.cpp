#include "corvina/audio/wav_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/applog.h"
#include "base/text_format.h"
#include "corvina/audio/audio_marks.h"

namespace corvina {

namespace {

void put_u16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes as much of `bytes` at `offset` as the system takes; returns the
// number of bytes written.
size_t write_at(int fd, std::span<const uint8_t> bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

Error not_a_regular_file(const std::filesystem::path& path) {
  return Error{format("not a regular file: {}", path.string())};
}

}  // namespace

std::array<uint8_t, WAV_HEADER_BYTES> wav_header(uint32_t samples) {
  std::array<uint8_t, WAV_HEADER_BYTES> h{};
  const uint32_t data_bytes = 2 * samples;
  std::memcpy(h.data(), "RIFF", 4);
  put_u32(&h[4], 36 + data_bytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put_u32(&h[16], 16);
  put_u16(&h[20], 1);  // PCM
  put_u16(&h[22], 1);  // mono
  put_u32(&h[24], AUDIO_SAMPLE_RATE);
  put_u32(&h[28], AUDIO_SAMPLE_RATE * 2);
  put_u16(&h[32], 2);
  put_u16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], data_bytes);
  return h;
}

Result<WavRecording> WavRecording::create(const std::filesystem::path& path) {
  // The path comes from the environment and is opened at start-up, before any
  // window: a FIFO would block open() until a reader came, and a pipe, a
  // device or a link to one takes no positional write. So the open never
  // waits (O_NONBLOCK), never follows a final link (O_NOFOLLOW) and never
  // truncates; what was opened is then checked through its own descriptor,
  // so nothing can be swapped in between a check and the open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int open_error = errno;
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) return not_a_regular_file(path);
    return make_error(std::strerror(open_error));
  }
  WavRecording recording(fd, path);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return make_error(std::strerror(errno));
  if (!S_ISREG(opened.st_mode)) return not_a_regular_file(path);
  if (::ftruncate(fd, 0) != 0) return make_error(std::strerror(errno));
  // Later writes to a regular file would not wait anyway; the flag is dropped
  // so the descriptor is an ordinary one.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  recording.write_header();  // an error here shows in the next blocks' writes, which are ignored too
  return recording;
}

WavRecording::WavRecording(WavRecording&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      samples_written_(other.samples_written_),
      full_logged_(other.full_logged_),
      block_(std::move(other.block_)) {}

WavRecording& WavRecording::operator=(WavRecording&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    samples_written_ = other.samples_written_;
    full_logged_ = other.full_logged_;
    block_ = std::move(other.block_);
  }
  return *this;
}

WavRecording::~WavRecording() {
  if (fd_ >= 0) ::close(fd_);
}

void WavRecording::write_header() {
  const auto header = wav_header(samples_written_);
  write_at(fd_, header, 0);
}

void WavRecording::append(std::span<const float> values) {
  if (fd_ < 0) return;
  size_t count = values.size();
  if (count > WAV_MAX_SAMPLES - samples_written_) {
    count = WAV_MAX_SAMPLES - samples_written_;
    if (!full_logged_) {
      log_message(format("Audio recording stopped: the WAV file is full ({} samples)", WAV_MAX_SAMPLES));
      full_logged_ = true;
    }
  }
  if (count == 0) return;
  block_.resize(2 * count);
  for (size_t i = 0; i < count; ++i) put_u16(&block_[2 * i], static_cast<uint16_t>(wav_sample(values[i])));
  const off_t end = static_cast<off_t>(WAV_HEADER_BYTES) + 2 * static_cast<off_t>(samples_written_);
  const size_t written = write_at(fd_, block_, end);
  samples_written_ += static_cast<uint32_t>(written / 2);
  write_header();
}

void WavRecording::finish() {
  if (fd_ < 0) return;
  write_header();
  ::fsync(fd_);
}

}  // namespace corvina
