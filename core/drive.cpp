/*
 * Loads a DSK image into a drive; the drive's tracks, path and head position change only after the
 * whole file has been read and parsed.
 */
#include "core/drive.h"

#include <utility>

#include "base/file_read.h"
#include "base/text_format.h"
#include "core/dsk.h"

namespace corvina {
Result<void> load_dsk_file(Drive& drive, const std::string& path) {
  // Reading one byte past the limit tells an oversized file apart from one exactly at the limit,
  // without reading all of it.
  Result<std::vector<uint8_t>> bytes = read_file_prefix(path, MAX_DSK_FILE_BYTES + 1);
  if (!bytes.ok()) return bytes.error();
  if (bytes.value().size() > MAX_DSK_FILE_BYTES) {
    return make_error(format("DSK file too large (over {} MB)", MAX_DSK_FILE_BYTES / (1024 * 1024)));
  }
  Result<std::vector<Track>> tracks = parse_dsk(bytes.value());
  if (!tracks.ok()) return tracks.error();
  drive.tracks = std::move(tracks).value();
  drive.inserted = 1;
  drive.path = path;
  drive.cylinder = 0;
  drive.sector_id = POWER_ON_SECTOR_ID;
  drive.head = 0;
  return {};
}

}  // namespace corvina
