#include "base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/text_format.h"

namespace corvina {
namespace {

Error system_error_text(int code) { return make_error(std::system_category().message(code)); }

// A file descriptor with one owner.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and returns 0 or the errno of the close, the last chance for
  // a deferred write error (NFS, quota).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0 or the errno of the failing write.
int write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

}  // namespace

Result<void> replace_file_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                NewFileMode mode) {
  std::error_code error;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, error)) {
    target = std::filesystem::weakly_canonical(path, error);
    if (error) return make_error(error.message());
  }

  // A name no other writer uses: this process id plus an attempt number,
  // created exclusively so a leftover or a concurrent save is never reused.
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target;
    temp += format(".{}.{}.tmp", ::getpid(), attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return system_error_text(errno);
  }
  if (fd < 0) return system_error_text(EEXIST);
  Descriptor descriptor(fd);

  // Keep the old file's permissions: a user who made the file private
  // should not find it world-readable after a save.
  struct stat old_stat {};
  const bool had_old = ::stat(target.c_str(), &old_stat) == 0;
  if (mode == NewFileMode::OwnerReadWrite) {
    struct stat new_stat {};
    const bool known = had_old || ::fstat(fd, &new_stat) == 0;
    const mode_t bits = (had_old ? old_stat.st_mode : new_stat.st_mode) & 07777;
    if (known) (void)::fchmod(fd, bits | S_IRUSR | S_IWUSR);
  } else if (had_old) {
    (void)::fchmod(fd, old_stat.st_mode & 07777);
  }

  int failure = write_all(fd, bytes);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  const int close_failure = descriptor.close();
  if (failure == 0) failure = close_failure;
  if (failure == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    return system_error_text(failure);
  }
  // Make the rename itself durable; the file is already complete either way.
  Descriptor directory(::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) (void)::fsync(directory.get());
  return {};
}

}  // namespace corvina
