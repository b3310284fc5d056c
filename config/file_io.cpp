/*
 * Reads the configuration file into one string with a three-way outcome, and passes whole-file
 * replacement to the byte-level writer; every failure path returns the default FileText, whose
 * outcome is Failed.
 */
#include "config/file_io.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "base/file_write.h"

namespace corvina {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

FileText read_whole_file(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // With an error code, status() reports a nonexistent path as type not_found; any other query
  // failure gives type none and ends up Failed below.
  if (status.type() == std::filesystem::file_type::not_found) {
    return {ReadOutcome::Missing, {}};
  }
  // A FIFO or device named as the configuration file would block start-up.
  if (status.type() != std::filesystem::file_type::regular) {
    return {};
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return {};
  }
  FileText text{ReadOutcome::Ok, {}};
  char buffer[16384];
  // Reads 16 KiB chunks until one comes back short, which happens at end of file or on an error;
  // ferror tells the two apart.
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    text.bytes.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  // A directory opens but fails its first read (EISDIR).
  if (std::ferror(file.get())) {
    return {};
  }
  return text;
}

bool replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return replace_file_bytes(path, raw).ok();
}

}  // namespace corvina
