// Shared helpers of the configuration tests: a private HOME (and optionally a
// private working directory) per test, file helpers, and a second, independent
// TOML reader (Python's tomllib) to check what the save writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "support/temp_dir.h"

namespace corvina::test {

void write_text(const std::filesystem::path& path, std::string_view text);
std::string read_text(const std::filesystem::path& path);

// Every key of the ten tables that `config` holds, one "table.key=value" line
// each, sorted: floats as their 32-bit pattern, texts JSON-quoted.
std::string dump_config(const Config& config);

// The same dump of each file, read by Python's tomllib, restricted to the keys
// the configuration defines; "error: ..." when one does not parse. One Python
// process reads them all, as starting one is slow.
std::vector<std::string> dump_with_python(const std::vector<std::filesystem::path>& paths);

}  // namespace corvina::test
