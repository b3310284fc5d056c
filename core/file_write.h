// Writing user files (disk images written back, blank disks) so that a crash
// or a full disk in the middle of a write never leaves a half-written file:
// the bytes go to a temporary file in the same directory, which is then
// renamed over the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.h"

namespace corvina {

// Creates the parent directory when it is missing, writes `bytes` to a new
// file beside `path`, flushes it and renames it over `path`. A symbolic link
// at `path` is followed, so the file it points to is replaced. On failure the
// temporary file is removed, `path` is left as it was, and the error is the
// system's text (e.g. "Permission denied").
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace corvina
