/*
 * Writes a file through a temporary sibling: the bytes go to a mkstemp file beside the target, are
 * flushed with fsync, and the file is renamed over the target. TemporaryFile owns that descriptor
 * and name, and unlinks the file on every early return until mark_renamed follows a successful
 * rename.
 */
#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace corvina {
namespace {

Error system_error_text(int code) { return make_error(std::system_category().message(code)); }

// A temporary file that is removed unless the write got as far as renaming it.
class TemporaryFile {
 public:
  // mkstemp fills in the trailing XXXXXX of name_ in place, so name_ then holds the real path;
  // created_ records whether there is a file to unlink.
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {
    fd_ = ::mkstemp(name_.data());
    created_ = fd_ >= 0;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !renamed_) ::unlink(name_.c_str());
  }
  bool opened() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes now: a deferred write error shows up here.
  bool close() {
    // fd_ is cleared before closing, so the destructor never closes the descriptor a second time,
    // whatever close returns.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void mark_renamed() { renamed_ = true; }

 private:
  std::string name_;
  int fd_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

bool write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked; the loop resumes after the part taken, and EINTR
    // retries without advancing.
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::error_code error;
  std::filesystem::path target = path;
  // Replace the file a link points to, not the link itself.
  if (std::filesystem::is_symlink(path, error)) {
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) target = resolved;
  }
  const std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, error);
    if (error) return make_error(error.message());
  }

  // Keep the old file's permissions; a new file gets rw-r--r--.
  mode_t mode = 0644;
  struct stat old_status {};
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits of st_mode.
  if (::stat(target.c_str(), &old_status) == 0) mode = old_status.st_mode & 07777;

  TemporaryFile temporary(target.string() + ".tmp-XXXXXX");
  if (!temporary.opened()) return system_error_text(errno);
  if (::fchmod(temporary.fd(), mode) != 0 || !write_all(temporary.fd(), bytes) ||
      ::fsync(temporary.fd()) != 0) {
    return system_error_text(errno);
  }
  if (!temporary.close()) return system_error_text(errno);
  if (::rename(temporary.name().c_str(), target.c_str()) != 0) return system_error_text(errno);
  temporary.mark_renamed();
  return {};
}

}  // namespace corvina
