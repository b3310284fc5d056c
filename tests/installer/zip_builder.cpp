/*
 * Builds zip archive bytes in memory. Each member's contents are stored, raw-deflated with zlib or
 * compressed into one Zstandard frame, then written as a local header followed by the data, while
 * a matching central directory entry is collected in a second buffer. After the last member, the
 * central directory is appended and closed by an end record giving its entry count, size and
 * offset. The fault flags change only the CRC, the compressed bytes or the declared size.
 * made_up_rom supplies repeatable contents to pack.
 */
#include "zip_builder.h"

#include <zlib.h>
#include <zstd.h>

#include "base/check.h"

namespace corvina::test {
namespace {

// Little-endian, as zip fields are; only the low 16 bits of value are written.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// windowBits of -15 makes zlib emit a raw deflate stream with no zlib header or trailer, the form
// zip method 8 stores. deflateBound sizes the buffer so that one Z_FINISH call completes, and the
// CHECK aborts if it does not.
std::vector<uint8_t> raw_deflate(const std::vector<uint8_t>& input) {
  z_stream stream{};
  CHECK(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK);
  std::vector<uint8_t> out(deflateBound(&stream, input.size()));
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::vector<uint8_t> zstd_frame(const std::vector<uint8_t>& input) {
  // ZSTD_compressBound sizes the buffer so the single compress call cannot run out of room.
  std::vector<uint8_t> out(ZSTD_compressBound(input.size()));
  const size_t size = ZSTD_compress(out.data(), out.size(), input.data(), input.size(), 3);
  CHECK(!ZSTD_isError(size));
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> build_zip(const std::vector<ZipMember>& members) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> central;
  for (const ZipMember& member : members) {
    std::vector<uint8_t> data;
    switch (member.method) {
      case ZipMethod::Stored: data = member.contents; break;
      case ZipMethod::Deflate: data = raw_deflate(member.contents); break;
      case ZipMethod::Zstd: data = zstd_frame(member.contents); break;
    }
    // Flips four bytes from the middle on: for 20 bytes, indices 10 to 13. Streams of 8 bytes or
    // fewer stay whole, which also keeps all four indices inside the buffer.
    if (member.damaged_stream && data.size() > 8) {
      for (size_t i = data.size() / 2; i < data.size() / 2 + 4; ++i) data[i] ^= 0xA5;
    }
    // The CRC and the uncompressed size describe member.contents, not the compressed data, so a
    // damaged stream still carries a correct CRC.
    uint32_t crc = static_cast<uint32_t>(crc32(0L, member.contents.data(), static_cast<uInt>(member.contents.size())));
    if (member.wrong_crc) crc += 1;
    // Zstandard members declare a higher version needed to extract than stored and deflate
    // members.
    const uint16_t version = member.method == ZipMethod::Zstd ? 63 : 20;
    // Offset of this member's local header, which its central entry records; offsets and sizes are
    // cut to 32 bits and no zip64 records are written.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const auto method = static_cast<uint16_t>(member.method);
    // When set, declared_size replaces the true uncompressed size in both headers.
    const uint32_t size = member.declared_size.value_or(static_cast<uint32_t>(member.contents.size()));

    put32(out, 0x04034b50);
    put16(out, version);
    put16(out, 0);                // flags
    put16(out, method);
    put16(out, 0);                // time
    put16(out, 0x5821);           // date: 2024-01-01
    put32(out, crc);
    put32(out, static_cast<uint32_t>(data.size()));
    put32(out, size);
    put16(out, static_cast<uint16_t>(member.name.size()));
    put16(out, 0);                // extra length
    out.insert(out.end(), member.name.begin(), member.name.end());
    out.insert(out.end(), data.begin(), data.end());

    put32(central, 0x02014b50);
    put16(central, version);      // made by
    put16(central, version);      // needed
    put16(central, 0);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x5821);
    put32(central, crc);
    put32(central, static_cast<uint32_t>(data.size()));
    put32(central, size);
    put16(central, static_cast<uint16_t>(member.name.size()));
    put16(central, 0);            // extra
    put16(central, 0);            // comment
    put16(central, 0);            // disk
    put16(central, 0);            // internal attributes
    put32(central, 0);            // external attributes
    put32(central, offset);
    central.insert(central.end(), member.name.begin(), member.name.end());
  }
  // The end record follows the directory: disk numbers 0, the entry count twice (this disk and in
  // total), the directory's size and offset, and a zero comment length.
  const uint32_t central_offset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint16_t>(members.size()));
  put16(out, static_cast<uint16_t>(members.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

std::vector<uint8_t> made_up_rom(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 12345u;
  // Every third block of 64 bytes is a run of i/256: i from 0 to 63 and from 192 to 255 give 0, i
  // from 384 to 447 give 1.
  for (size_t i = 0; i < size; ++i) {
    // The state steps for every byte, but only bytes outside the runs take its top 8 bits; equal
    // seeds give equal bytes.
    state = state * 1664525u + 1013904223u;
    // Runs of repeated bytes among the noise, so deflate and Zstandard have
    // something to compress, as in a real ROM's padding and tables.
    bytes[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(i / 256) : static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace corvina::test
