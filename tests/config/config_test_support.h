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

namespace corvina::test {

// Points HOME at a fresh temporary directory for the life of the object and
// puts the old value back afterwards; with `own_cwd`, also moves into a
// second fresh directory. Unique per process, so parallel test runs never
// share files, and never the real home directory.
class TempHome {
 public:
  explicit TempHome(bool own_cwd = false);
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome();

  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& cwd() const { return cwd_; }
  std::filesystem::path config_file() const;
  // Removes HOME from the environment (restored by the destructor).
  void unset_home();

 private:
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::filesystem::path cwd_;
  std::optional<std::string> old_home_;
  std::filesystem::path old_cwd_;
};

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
