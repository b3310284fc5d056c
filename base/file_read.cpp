#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace corvina {
namespace {

Error system_error_text(int code) { return make_error(std::system_category().message(code)); }

// Closes the descriptor on every return path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path& path, size_t max_bytes,
                                              FileKinds kinds) {
  // Non-blocking open so that a FIFO without a writer cannot hang the
  // emulator. A FIFO whose writer stays open without writing, or a slow
  // device, would still block the read for ever: media files must be
  // regular files.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return system_error_text(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return system_error_text(errno);
  if (S_ISDIR(status.st_mode)) return system_error_text(EISDIR);
  if (kinds == FileKinds::RegularOnly && !S_ISREG(status.st_mode)) return make_error(NOT_A_REGULAR_FILE_MESSAGE);
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

  std::vector<uint8_t> bytes;
  constexpr size_t CHUNK_BYTES = 64 * 1024;
  while (bytes.size() < max_bytes) {
    const size_t old_size = bytes.size();
    const size_t want = std::min(CHUNK_BYTES, max_bytes - old_size);
    bytes.resize(old_size + want);
    const ssize_t got = ::read(file.get(), bytes.data() + old_size, want);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(old_size);
        continue;
      }
      return system_error_text(errno);
    }
    bytes.resize(old_size + static_cast<size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

}  // namespace corvina
