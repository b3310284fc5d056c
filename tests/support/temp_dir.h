// Private folders for tests that write files or resolve paths against the
// home directory: unique per process (tests run in parallel processes),
// removed with everything in them afterwards, never the real home directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvina::test {

// A fresh folder under the system's temporary directory.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points HOME at a fresh folder for the life of the object and puts the old
// value back afterwards; with `own_cwd`, also moves into a second fresh
// folder.
class TempHome {
 public:
  explicit TempHome(bool own_cwd = false);
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome();

  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& cwd() const { return cwd_; }
  std::filesystem::path config_file() const { return home_ / ".config" / "corvina" / "config.toml"; }
  std::filesystem::path rom_dir() const { return home_ / ".corvina" / "ROM"; }
  // Removes HOME from the environment (restored by the destructor).
  void unset_home();

 private:
  TempDir root_;
  std::filesystem::path home_;
  std::filesystem::path cwd_;
  std::optional<std::string> old_home_;
  std::filesystem::path old_cwd_;
};

}  // namespace corvina::test
