/*
 * Loads a DSK file into a Drive and writes image bytes back to disk. load_dsk_file reads the file,
 * hands the bytes to parse_dsk, and changes the drive only once parsing has succeeded.
 * write_disk_file creates any missing parent folders, then hands the bytes to replace_file_bytes.
 */
#include "core/chips/drive.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/file_read.h"
#include "base/file_write.h"
#include "base/text_format.h"
#include "core/chips/dsk.h"

namespace corvina {
Result<void> load_dsk_file(Drive& drive, const std::string& path) {
  // Reading one byte more than the limit is enough to tell an oversize file from one exactly at
  // the limit, without reading all of it.
  Result<std::vector<uint8_t>> bytes = read_file_prefix(path, MAX_DSK_FILE_BYTES + 1);
  if (!bytes.ok()) return bytes.error();
  if (bytes.value().size() > MAX_DSK_FILE_BYTES) {
    return make_error(format("DSK file too large (over {} MB)", MAX_DSK_FILE_BYTES / (1024 * 1024)));
  }
  Result<std::vector<Track>> tracks = parse_dsk(bytes.value());
  if (!tracks.ok()) return tracks.error();
  // Every field is assigned only after both the read and the parse succeed, so any failure returns
  // with the drive's old disk untouched.
  drive.tracks = std::move(tracks).value();
  drive.inserted = 1;
  drive.path = path;
  drive.cylinder = 0;
  drive.sector_id = POWER_ON_SECTOR_ID;
  drive.head = 0;
  return {};
}

Result<void> write_disk_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return make_error(error.message());
  }
  return replace_file_bytes(path, bytes);
}

}  // namespace corvina
