#include "installer/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "base/text_format.h"

namespace corvina {
namespace {

struct ArchiveFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

// libarchive ends some of its texts with a line feed (they are meant for a
// terminal); ours are shown inside a sentence, so the spacing around is cut.
std::string reader_error(archive* reader, std::string_view fallback) {
  const char* raw = archive_error_string(reader);
  std::string_view text = raw != nullptr ? std::string_view(raw) : std::string_view();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text.empty() ? std::string(fallback) : std::string(text);
}

// A reader over the bytes with only the zip format enabled: no other format,
// no compression filter around the archive.
Result<ArchiveReader> open_reader(std::span<const uint8_t> bytes) {
  ArchiveReader reader(archive_read_new());
  if (!reader) return make_error("out of memory");
  // The seekable reader trusts the central directory, as zip readers should;
  // bytes without one (a truncated download) are no zip archive.
  archive_read_support_format_zip_seekable(reader.get());
  // libarchive wants a valid pointer even for an empty buffer.
  static constexpr uint8_t empty = 0;
  const void* data = bytes.empty() ? &empty : bytes.data();
  if (archive_read_open_memory(reader.get(), data, bytes.size()) != ARCHIVE_OK) {
    return make_error(reader_error(reader.get(), "Unrecognized archive format"));
  }
  return reader;
}

// libarchive reports a stored-CRC mismatch as a warning at the member's end.
std::string read_error_text(archive* reader) {
  std::string text = reader_error(reader, "read error");
  if (text.starts_with("ZIP bad CRC")) return "Invalid checksum";
  return text;
}

}  // namespace

Result<void> open_zip_archive(std::span<const uint8_t> archive_bytes) {
  auto reader = open_reader(archive_bytes);
  if (!reader.ok()) return reader.error();
  return {};
}

Result<std::vector<uint8_t>, ZipMemberError> read_zip_member(std::span<const uint8_t> archive_bytes,
                                                             std::string_view member_name,
                                                             size_t max_bytes) {
  using Step = ZipMemberError::Step;
  auto opened = open_reader(archive_bytes);
  if (!opened.ok()) return ZipMemberError{Step::Lookup, opened.error().message};
  archive* reader = opened.value().get();

  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) return ZipMemberError{Step::Lookup, "specified file not found in archive"};
    if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
      return ZipMemberError{Step::Lookup, reader_error(reader, "bad member header")};
    }
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || member_name != name) continue;  // a warning on another member is not ours
    if (status != ARCHIVE_OK) return ZipMemberError{Step::Lookup, reader_error(reader, "bad member header")};
    break;
  }
  if (archive_entry_is_encrypted(entry)) {
    return ZipMemberError{Step::Lookup, "encrypted members are not supported"};
  }
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(max_bytes)) {
    return ZipMemberError{Step::Read, format("member larger than {} bytes", max_bytes)};
  }

  std::vector<uint8_t> contents;
  std::array<uint8_t, 64 * 1024> buffer{};
  for (;;) {
    const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
    // Any status below OK, a warning included, is a failure: a bad CRC-32 or
    // a size that disagrees with the header only shows as a warning.
    if (got < 0) return ZipMemberError{Step::Read, read_error_text(reader)};
    if (got == 0) break;
    if (contents.size() + static_cast<size_t>(got) > max_bytes) {
      return ZipMemberError{Step::Read, format("member larger than {} bytes", max_bytes)};
    }
    contents.insert(contents.end(), buffer.begin(), buffer.begin() + got);
  }
  return contents;
}

}  // namespace corvina
