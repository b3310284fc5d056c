// Whole-file reads and crash-safe whole-file replacement for the
// configuration file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvina {

enum class ReadOutcome { Ok, Missing, Failed };

struct FileText {
  ReadOutcome outcome = ReadOutcome::Failed;
  std::string bytes;
};

// Reads the whole file. Missing means the path does not exist at all; a
// directory or an unreadable file is Failed.
FileText read_whole_file(const std::filesystem::path& path);

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames
// it over `path`, so a reader sees the old file or the new one and never a
// half-written one. On failure the temporary file is removed and `path` is
// left as it was. A symbolic link at `path` is followed, so the file it
// points to is replaced and the link stays.
bool replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace corvina
