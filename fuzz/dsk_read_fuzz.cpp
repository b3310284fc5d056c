// The DSK reader on any bytes, then the writer on whatever it read: the
// image never holds more sector data than the file had, and whatever the
// writer accepts reads back.
#include <cstdint>
#include <vector>

#include "core/chips/dsk.h"
#include "fuzz_support.h"

using namespace corvina;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Result<std::vector<Track>> parsed = parse_dsk(fuzz::bytes_of(data, size));
  if (!parsed.ok()) return 0;
  uint64_t sector_bytes = 0;
  for (const Track& track : parsed.value()) {
    FUZZ_CHECK(track.sectors.size() <= MAX_SECTOR_ENTRIES);
    for (const Sector& sector : track.sectors) {
      FUZZ_CHECK(sector.size == sector.data.size());
      sector_bytes += sector.data.size();
    }
  }
  FUZZ_CHECK(sector_bytes <= size);
  // Sparse track numbers can make a file of many MB from a small one; the
  // writer's own target covers those sizes.
  if (dsk_file_bytes(parsed.value()) > 1024 * 1024) return 0;
  const Result<std::vector<uint8_t>> written = serialize_dsk(parsed.value());
  if (!written.ok()) return 0;
  FUZZ_CHECK(written.value().size() <= MAX_DSK_FILE_BYTES);
  const Result<std::vector<Track>> again = parse_dsk(written.value());
  FUZZ_CHECK(again.ok());
  return 0;
}
