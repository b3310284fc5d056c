// Writing user files (snapshots, the configuration file) whole and safely: a
// reader, or the user after a crash or a full disk, sees the old file or the
// new one, never a half-written one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace corvina {

// The permission bits of the new file.
enum class NewFileMode {
  KeepOld,         // the old file's bits (a new file gets the umask's)
  OwnerReadWrite,  // the same, plus read and write for the owner
};

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames
// it over `path`. On failure the temporary file is removed, `path` is left as
// it was, and the error carries the system's text (e.g. "No such file or
// directory", "Is a directory"). A symbolic link at `path` is followed, so
// the file it points to is replaced and the link stays; the old file's
// permission bits are kept, with owner read and write added when `mode`
// asks for them.
Result<void> replace_file_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                NewFileMode mode = NewFileMode::KeepOld);

}  // namespace corvina
