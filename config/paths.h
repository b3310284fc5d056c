// Where files live: "~" for the home directory, the data directory ~/.corvina
// (ROM images in ROM, snapshots by default in SNA), and the [file] table's
// directories for bare media names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"

namespace corvina {

// $HOME, or nothing when it is unset or empty.
std::optional<std::filesystem::path> home_dir();

// ~/.config/corvina/config.toml, or nothing without a home directory.
std::optional<std::filesystem::path> config_file_path();

// ~/.corvina/<name>; the bare relative name without a home directory.
std::filesystem::path home_data_dir(std::string_view name);

// "~" alone or "~/..." becomes the home directory; any other text is kept.
std::filesystem::path expand_tilde(std::string_view text);

// Lookup resolvers: the name itself when it is an existing file, else the
// configured directory joined with it when that exists, else the name.
std::string resolve_disk_path(const FileConfig& file, std::string_view name);
std::string resolve_tape_path(const FileConfig& file, std::string_view name);
std::string resolve_snapshot_load_path(const FileConfig& file, std::string_view name);

// Where to write a snapshot; creates the snapshot directory for a bare name.
ConfigResult<std::string> resolve_snapshot_save_path(const FileConfig& file,
                                                     std::string_view name);

// Where to create a blank disk; creates nothing.
std::string resolve_blank_disk_path(const FileConfig& file, std::string_view name);

}  // namespace corvina
