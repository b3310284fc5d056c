/*
 * Maps names to filesystem locations from $HOME and the FileConfig directories. Load lookups try
 * the name as given, then the configured directory, and otherwise return the name unchanged.
 * Save-side resolvers use a name with a directory part as it is, and put a bare name in the
 * configured directory. Paths are returned as text made by utf8_lossy.
 */
#include "config/paths.h"

#include <cstdlib>
#include <system_error>

#include "base/utf8.h"

namespace fs = std::filesystem;

namespace corvina {
namespace {

// A path that can be queried and is not a directory (links followed). A path
// that cannot be queried counts as missing.
bool names_existing_file(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return false;
  return fs::exists(status) && !fs::is_directory(status);
}

std::string path_text(const fs::path& path) { return utf8_lossy(path.native()); }

// The shared lookup: the name as given, then the directory joined with it.
std::string resolve_existing(const std::optional<fs::path>& directory, std::string_view name) {
  const fs::path name_path{std::string(name)};
  // For example, "game.dsk" with dsk_path "~/disks": when ./game.dsk is absent and
  // ~/disks/game.dsk exists, the joined path is returned. An absolute name replaces the directory
  // when joined, so the second test repeats the first.
  if (names_existing_file(name_path)) {
    return std::string(name);
  }
  if (directory) {
    const fs::path candidate = *directory / name_path;
    if (names_existing_file(candidate)) {
      return path_text(candidate);
    }
  }
  return std::string(name);
}

std::optional<fs::path> configured_dir(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  return expand_tilde(*key);
}

// A configured sna_path takes precedence; otherwise ~/.corvina/SNA, or the relative "SNA" without
// a home directory.
fs::path snapshot_dir(const FileConfig& file) {
  return file.sna_path ? expand_tilde(*file.sna_path) : home_data_dir("SNA");
}

// True for "disks/game.dsk" or "/tmp/x.sna"; false for a bare "game.dsk", whose parent_path is
// empty.
bool has_directory_part(std::string_view name) {
  return !fs::path{std::string(name)}.parent_path().empty();
}

}  // namespace

std::optional<fs::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return fs::path{home};
}

std::optional<fs::path> config_file_path() {
  const auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".config" / "corvina" / "config.toml";
}

fs::path home_data_dir(std::string_view name) {
  const auto home = home_dir();
  if (!home) return fs::path{std::string(name)};
  return *home / ".corvina" / std::string(name);
}

fs::path expand_tilde(std::string_view text) {
  // Only "~" or "~/..." expands; "~user/x" stays text, and so does "~/x" without a home directory.
  const bool tilde_form = !text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/');
  const auto home = tilde_form ? home_dir() : std::nullopt;
  if (!home) return fs::path{std::string(text)};
  std::string_view rest = text.substr(1);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) return *home;
  return *home / std::string(rest);
}

std::string resolve_disk_path(const FileConfig& file, std::string_view name) {
  return resolve_existing(configured_dir(file.dsk_path), name);
}

std::string resolve_tape_path(const FileConfig& file, std::string_view name) {
  return resolve_existing(configured_dir(file.cdt_path), name);
}

std::string resolve_snapshot_load_path(const FileConfig& file, std::string_view name) {
  return resolve_existing(snapshot_dir(file), name);
}

ConfigResult<std::string> resolve_snapshot_save_path(const FileConfig& file,
                                                     std::string_view name) {
  if (has_directory_part(name)) {
    return std::string(name);
  }
  const fs::path directory = snapshot_dir(file);
  // An empty directory is the working directory, which exists already.
  if (!directory.empty()) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return ConfigError::Io;
  }
  return path_text(directory / std::string(name));
}

std::string resolve_blank_disk_path(const FileConfig& file, std::string_view name) {
  // Without a dsk_path a bare name stays relative to the working directory; unlike snapshots,
  // nothing is created or checked.
  if (has_directory_part(name) || !file.dsk_path) {
    return std::string(name);
  }
  return path_text(expand_tilde(*file.dsk_path) / std::string(name));
}

}  // namespace corvina
