// Reading user files (ROM images, disks, tapes, snapshots) into memory, with
// the operating system's own description of any failure as the error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace corvina {

inline constexpr const char* NOT_A_REGULAR_FILE_MESSAGE = "Not a regular file";

enum class FileKinds {
  RegularOnly,  // disks, tapes, snapshots: a FIFO or device fails with "Not a regular file"
  AnyReadable,  // ROM images: a device such as /dev/zero is read up to the bound
};

// Reads the whole file, or its first `max_bytes` when it is longer: a caller
// that needs only a prefix is safe from a huge or endless file. With
// RegularOnly (the default) a FIFO, device node or socket is refused at once
// and never blocks the caller. Other errors carry the system's text, e.g.
// "No such file or directory", "Is a directory".
Result<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path& path, size_t max_bytes,
                                              FileKinds kinds = FileKinds::RegularOnly);

}  // namespace corvina
