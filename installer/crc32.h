// The CRC-32 of zip (IEEE 802.3 polynomial, reflected, initial value and final
// inversion 0xFFFFFFFF), as zlib computes it.
#pragma once

#include <cstdint>
#include <span>

namespace corvina {

uint32_t crc32_of(std::span<const uint8_t> bytes);

}  // namespace corvina
