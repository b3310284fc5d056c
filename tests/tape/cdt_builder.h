// Hand-built CDT images for the tape tests: the header, then blocks appended
// field by field in the file's little-endian layout.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace corvina::test {

// Each call appends its fields in little-endian order and returns the builder, so a whole image is
// one chain ending in bytes(). The constructor writes the 10-byte header, eight signature bytes
// and then version 1 and 20, so the first block's ID lands at offset 10.
class CdtBuilder {
 public:
  CdtBuilder() { bytes_ = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}; }

  CdtBuilder& u8(uint32_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    return *this;
  }
  // Low byte first: u16(0x1234) appends 0x34 then 0x12. u8 keeps only the low eight bits, so the
  // wider writers simply drop whatever lies above their width.
  CdtBuilder& u16(uint32_t value) { return u8(value).u8(value >> 8); }
  CdtBuilder& u24(uint32_t value) { return u16(value).u8(value >> 16); }
  CdtBuilder& u32(uint32_t value) { return u16(value).u16(value >> 16); }
  CdtBuilder& raw(const std::vector<uint8_t>& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }

  // ID 0x10, pause, a 16-bit length and the data. A size above 0xFFFF is written truncated.
  CdtBuilder& standard(uint16_t pause_ms, const std::vector<uint8_t>& data) {
    return u8(0x10).u16(pause_ms).u16(static_cast<uint32_t>(data.size())).raw(data);
  }
  // The list's values go out as u16 in the order given, with no check on their number. With the
  // six values the name lists, the block has 19 bytes before its data: ID, 12, used bits, pause 2
  // and length 3.
  CdtBuilder& turbo(std::initializer_list<uint16_t> pilot_sync1_sync2_zero_one_count, uint8_t used_bits,
                    uint16_t pause_ms, const std::vector<uint8_t>& data) {
    u8(0x11);
    for (uint16_t value : pilot_sync1_sync2_zero_one_count) u16(value);
    return u8(used_bits).u16(pause_ms).u24(static_cast<uint32_t>(data.size())).raw(data);
  }
  CdtBuilder& tone(uint16_t length, uint16_t count) { return u8(0x12).u16(length).u16(count); }
  // The pulse count is a single byte, so more than 255 lengths write a wrong count.
  CdtBuilder& sequence(std::initializer_list<uint16_t> lengths) {
    u8(0x13).u8(static_cast<uint32_t>(lengths.size()));
    for (uint16_t length : lengths) u16(length);
    return *this;
  }
  // Eleven bytes come before the data: ID, zero, one, used bits, pause and a 24-bit length.
  CdtBuilder& pure_data(uint16_t zero, uint16_t one, uint8_t used_bits, uint16_t pause_ms,
                        const std::vector<uint8_t>& data) {
    return u8(0x14).u16(zero).u16(one).u8(used_bits).u16(pause_ms).u24(static_cast<uint32_t>(data.size())).raw(data);
  }
  CdtBuilder& pause(uint16_t ms) { return u8(0x20).u16(ms); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace corvina::test
