// Writing user files (snapshots, the configuration file) whole and safely: a
// reader, or the user after a crash or a full disk, sees the old file or the
// new one, never a half-written one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.h"

namespace corvina {

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames
// it over `path`. On failure the temporary file is removed, `path` is left as
// it was, and the error carries the system's text (e.g. "No such file or
// directory", "Is a directory"). A symbolic link at `path` is followed, so
// the file it points to is replaced and the link stays; the old file's
// permission bits are kept.
Result<void> replace_file_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace corvina
