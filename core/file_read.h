// Reading user files (ROM images, disks, tapes, snapshots) into memory, with
// the operating system's own description of any failure as the error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/result.h"

namespace corvina {

// Reads the whole file, or its first `max_bytes` when it is longer: a caller
// that needs only a prefix is safe from a huge or endless file (a device
// node, a FIFO). Errors carry the system's text, e.g. "No such file or
// directory".
Result<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path& path, size_t max_bytes);

}  // namespace corvina
