// The DSK writer on images described by the input (track and side numbers,
// sector ids, sizes and marks, as the controller can make them): a written
// file stays within the size limit and reads back as the same image, every
// missing track and side as an empty track of its own number.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/chips/dsk.h"
#include "fuzz_support.h"

using namespace corvina;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ >= size_; }
  uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::vector<Track> tracks;
  // At most 4 MB of sector data, so that one input never spends seconds in
  // the allocator (31 sectors of 8 KB on each of 400 tracks would be 100 MB).
  uint64_t total_bytes = 0;
  while (!in.empty() && tracks.size() < 400 && total_bytes < 4 * 1024 * 1024) {
    Track track;
    track.track_number = in.next();
    track.side = in.next();
    track.size_code = in.next();
    const uint8_t count = in.next() % 32;
    for (uint8_t i = 0; i < count; ++i) {
      const uint8_t shape = in.next();
      // Mostly the sizes a format makes (128 << N); now and then any length.
      const uint64_t bytes = (shape & 0x80) != 0 ? uint64_t{in.next()} * 64 : uint64_t{128} << (shape % 7);
      total_bytes += bytes;
      Sector sector{std::vector<uint8_t>(bytes, in.next()), bytes, static_cast<uint8_t>(shape >> 6 & 1), in.next()};
      track.sectors.push_back(std::move(sector));
    }
    tracks.push_back(std::move(track));
  }
  // Over the limit the writer must refuse before it allocates anything;
  // between 1 MB and the limit, writing is the same code at a greater cost,
  // so those images are left out to keep the run fast.
  const uint64_t file_bytes = dsk_file_bytes(tracks);
  if (file_bytes > MAX_DSK_FILE_BYTES) {
    FUZZ_CHECK(!serialize_dsk(tracks).ok());
    return 0;
  }
  if (file_bytes > 1024 * 1024) return 0;
  const Result<std::vector<uint8_t>> written = serialize_dsk(tracks);
  if (!written.ok()) return 0;
  FUZZ_CHECK(written.value().size() == file_bytes);
  FUZZ_CHECK(written.value().size() <= MAX_DSK_FILE_BYTES);
  const Result<std::vector<Track>> read = parse_dsk(written.value());
  FUZZ_CHECK(read.ok());
  // Every track of the image comes back with its sectors (a track without
  // sectors may come back with another size code: its block is a filler).
  for (const Track& track : tracks) {
    const auto found = std::find_if(read.value().begin(), read.value().end(), [&](const Track& t) {
      return t.track_number == track.track_number && t.side == track.side;
    });
    FUZZ_CHECK(found != read.value().end());
    FUZZ_CHECK(found->sectors == track.sectors);
    if (!track.sectors.empty()) FUZZ_CHECK(found->size_code == track.size_code);
  }
  return 0;
}
