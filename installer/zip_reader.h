// Reading members out of a zip archive held in memory, through libarchive.
// Members are found by their exact stored name and read whole, checked
// against the CRC-32 stored in the archive; a member name is only ever
// compared, never used as a path. Stored, deflate and Zstandard members are
// read (libarchive reads a few more methods; encrypted members are refused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvina {

// Whether the bytes open as a zip archive; the error is the reader's text.
Result<void> open_zip_archive(std::span<const uint8_t> archive_bytes);

struct ZipMemberError {
  enum class Step {
    Lookup,  // absent (text "specified file not found in archive"), encrypted, bad header
    Read,    // decompression failure, size or CRC-32 mismatch ("Invalid checksum"), too large
  };
  Step step = Step::Lookup;
  std::string message;
};

// The whole uncompressed contents of the member named exactly `member_name`
// (the first one when the name occurs twice). A member that would exceed
// `max_bytes` fails as a read error without being read further, so a
// hostile archive cannot make us hold more than that.
Result<std::vector<uint8_t>, ZipMemberError> read_zip_member(std::span<const uint8_t> archive_bytes,
                                                             std::string_view member_name,
                                                             size_t max_bytes);

}  // namespace corvina
