#include "installer/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace corvina {

uint32_t crc32_of(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a uInt length: feed very large buffers in pieces.
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>(bytes.size(), UINT_MAX);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace corvina
