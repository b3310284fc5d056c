// Zip archives made by the tests from made-up bytes (never real ROM images):
// stored, deflate and Zstandard members, with a wrong stored CRC-32 or a
// damaged compressed stream on request. Written by hand, field by field, so
// each fixture says exactly which fault it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvina::test {

enum class ZipMethod : uint16_t { Stored = 0, Deflate = 8, Zstd = 93 };

struct ZipMember {
  std::string name;
  std::vector<uint8_t> contents;
  ZipMethod method = ZipMethod::Stored;
  bool wrong_crc = false;        // the stored CRC-32 is off by one
  bool damaged_stream = false;   // compressed bytes overwritten in the middle
  std::optional<uint32_t> declared_size;  // an uncompressed size that lies
};

std::vector<uint8_t> build_zip(const std::vector<ZipMember>& members);

// `size` bytes that look like nothing in particular, different per seed.
std::vector<uint8_t> made_up_rom(size_t size, uint32_t seed);

}  // namespace corvina::test
