#include "installer/rom_extract.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/file_write.h"
#include "base/text_format.h"
#include "installer/crc32.h"
#include "installer/zip_reader.h"

namespace corvina {
namespace {

// The CRC-32 of the file at `path`, or nothing when it cannot be read (absent,
// no access, a directory). Read in pieces: whatever sits there, however
// large, is never held in memory whole.
std::optional<uint32_t> existing_file_crc32(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::array<char, 64 * 1024> buffer{};
  while (file) {
    file.read(buffer.data(), buffer.size());
    const std::streamsize got = file.gcount();
    if (got > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
  }
  if (file.bad()) return std::nullopt;
  return static_cast<uint32_t>(crc);
}

std::string rom_too_short_text(std::string_view member_name, size_t size, size_t min_bytes) {
  return format("Entry \"{}\" is {} bytes, too short for a ROM image (at least {} bytes needed)", member_name, size,
                min_bytes);
}

}  // namespace

Result<std::vector<InstalledRom>> extract_rom_files(std::span<const uint8_t> archive_bytes,
                                                    const std::vector<RomArchiveEntry>& entries,
                                                    const std::filesystem::path& rom_dir) {
  if (auto opened = open_zip_archive(archive_bytes); !opened.ok()) {
    return make_error(format("Invalid zip archive: {}", opened.error().message));
  }

  // Every member is read and checked before the first file is touched: an
  // archive with one bad member leaves the ROM folder exactly as it was,
  // never a set that mixes old and new files or cannot start.
  std::vector<std::vector<uint8_t>> members;
  members.reserve(entries.size());
  for (const RomArchiveEntry& entry : entries) {
    auto member = read_zip_member(archive_bytes, entry.member_name, MAX_ROM_MEMBER_BYTES);
    if (!member.ok()) {
      const ZipMemberError& failure = member.error();
      if (failure.step == ZipMemberError::Step::Lookup) {
        return make_error(format("Entry \"{}\" not found in the archive: {}", entry.member_name, failure.message));
      }
      return make_error(format("Failed to read \"{}\": {}", entry.member_name, failure.message));
    }
    if (member.value().size() < entry.min_bytes) {
      return make_error(rom_too_short_text(entry.member_name, member.value().size(), entry.min_bytes));
    }
    members.push_back(std::move(member).value());
  }

  std::error_code error;
  std::filesystem::create_directories(rom_dir, error);
  if (error) return make_error(format("Can't create {}: {}", rom_dir.string(), error.message()));

  std::vector<InstalledRom> installed;
  for (size_t index = 0; index < entries.size(); ++index) {
    const RomArchiveEntry& entry = entries[index];
    const std::vector<uint8_t>& contents = members[index];
    const std::filesystem::path dest = rom_dir / entry.file_name;

    InstalledRom record;
    record.file_name = entry.file_name;
    if (const auto previous = existing_file_crc32(dest)) {
      record.had_previous = true;
      record.previous_crc32 = *previous;
    }
    // The emulator must be able to read what it installed, whatever mode
    // the file it replaces had (a write-only leftover would stay unreadable).
    if (auto written = replace_file_bytes(dest, contents, NewFileMode::OwnerReadWrite); !written.ok()) {
      return make_error(format("Can't write {}: {}", dest.string(), written.error().message));
    }
    record.size = contents.size();
    record.crc32 = crc32_of(contents);
    installed.push_back(std::move(record));
  }
  return installed;
}

}  // namespace corvina
