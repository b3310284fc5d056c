/*
 * Tests the path helpers under a private HOME from TempHome: tilde expansion, the per-user data
 * directory, and how disk, tape and snapshot names are resolved. Names are resolved against the
 * working directory and the configured directories. Each test creates files inside the temp home
 * or temp working directory, calls a resolver, and compares the result with the expected text.
 * unset_home covers the fallbacks used when no home directory is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/paths.h"
#include "config_test_support.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

// Only a leading "~", alone or followed by "/", is expanded. A backslash after the tilde, a user
// name after it, a tilde later in the path, and the empty string all come back unchanged.
// "~//disks" only has to compare equal to h/disks as a path.
TEST(ExpandTilde, OnlyTheHomeForms) {
  test::TempHome home;
  const fs::path h = home.home();
  const struct {
    const char* text;
    fs::path expected;
  } cases[] = {
      {"~", h},
      {"~/", h},
      {"~/disks", h / "disks"},
      {"~//disks", h / "disks"},
      {"~\\disks", "~\\disks"},
      {"~user/disks", "~user/disks"},
      {"disks/~/x", "disks/~/x"},
      {"", ""},
      {"/abs/~", "/abs/~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expand_tilde(c.text), c.expected);
  }
  // With HOME unset, the tilde stays as written instead of expanding to an empty prefix.
  home.unset_home();
  EXPECT_EQ(expand_tilde("~/disks"), fs::path("~/disks"));
  EXPECT_EQ(expand_tilde("~"), fs::path("~"));
}

// home_data_dir only builds the path and never creates it. Without a home, the result is the bare
// relative name, that is, relative to the working directory.
TEST(HomeDataDir, UnderHomeOrRelative) {
  test::TempHome home;
  EXPECT_EQ(home_data_dir("ROM"), home.home() / ".corvina" / "ROM");
  EXPECT_FALSE(fs::exists(home.home() / ".corvina"));  // nothing is created
  home.unset_home();
  EXPECT_EQ(home_data_dir("ROM"), fs::path("ROM"));
}

// One row of the lookup table: the files and directories to create, the FileConfig to resolve
// with, the queried name and the expected result.
struct LookupCase {
  const char* name;
  FileConfig file;
  std::vector<std::string> files_in_cwd;   // relative to the working directory
  std::vector<std::string> files_in_home;  // relative to HOME
  std::vector<std::string> dirs_in_cwd;
  std::string query;
  std::string expected;  // "$HOME/" stands for the home directory
};

// The cases fix the lookup order. An existing file in the working directory comes first, then the
// configured directory, and if both fail the name is returned as given. A directory with the
// queried name does not count as found.
TEST(ResolvePaths, LookupOrder) {
  const LookupCase cases[] = {
      {"a file in the working directory wins over the configured directory",
       FileConfig{"~/disks", {}, {}}, {"game.dsk"}, {"disks/game.dsk"}, {}, "game.dsk", "game.dsk"},
      {"found in the configured directory", FileConfig{"~/disks", {}, {}}, {}, {"disks/game.dsk"}, {},
       "game.dsk", "$HOME/disks/game.dsk"},
      {"found nowhere: the name as given", FileConfig{"~/disks", {}, {}}, {}, {}, {}, "game.dsk",
       "game.dsk"},
      {"a directory of that name counts as missing", FileConfig{"~/disks", {}, {}}, {},
       {"disks/game.dsk"}, {"game.dsk"}, "game.dsk", "$HOME/disks/game.dsk"},
      {"no dsk_path: name unchanged", FileConfig{}, {}, {"disks/game.dsk"}, {}, "game.dsk", "game.dsk"},
      {"an empty configured directory is the working directory", FileConfig{"", {}, {}}, {}, {}, {},
       "game.dsk", "game.dsk"},
      {"an absolute name is returned unchanged", FileConfig{"~/disks", {}, {}}, {}, {"disks/x.dsk"}, {},
       "/nonexistent/x.dsk", "/nonexistent/x.dsk"},
      {"a relative name with a directory", FileConfig{"~/disks", {}, {}}, {}, {"disks/sub/x.dsk"}, {},
       "sub/x.dsk", "$HOME/disks/sub/x.dsk"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh home and working directory, so files from one case cannot satisfy
    // another.
    test::TempHome home(/*own_cwd=*/true);
    for (const auto& f : c.files_in_cwd) test::write_text(home.cwd() / f, "x");
    for (const auto& f : c.files_in_home) test::write_text(home.home() / f, "x");
    for (const auto& d : c.dirs_in_cwd) fs::create_directories(home.cwd() / d);
    std::string expected = c.expected;
    // For example, "$HOME/disks/game.dsk" becomes the temp home plus disks/game.dsk; substr(6)
    // drops the six characters of "$HOME/".
    if (expected.starts_with("$HOME/")) expected = (home.home() / expected.substr(6)).string();
    EXPECT_EQ(resolve_disk_path(c.file, c.query), expected);
    // Tapes use cdt_path the same way; disks' key does not apply to them.
    FileConfig tape;
    tape.cdt_path = c.file.dsk_path;
    EXPECT_EQ(resolve_tape_path(tape, c.query), expected);
    // A config with only dsk_path set still lets the tape resolver find a file in the working
    // directory, but not one in the disk directory. The expected result is therefore the query
    // itself whenever the case has no file in the working directory.
    EXPECT_EQ(resolve_tape_path(c.file, c.query), c.files_in_cwd.empty() ? c.query : expected);
  }
}

// With no sna_path, loading also looks in ~/.corvina/SNA, and a name not found there is returned
// as given. A configured sna_path replaces the data directory, so a.sna in SNA is no longer found.
TEST(ResolvePaths, SnapshotsDefaultToTheDataDirectory) {
  test::TempHome home(/*own_cwd=*/true);
  const fs::path sna = home.home() / ".corvina" / "SNA";
  test::write_text(sna / "a.sna", "x");
  EXPECT_EQ(resolve_snapshot_load_path(FileConfig{}, "a.sna"), (sna / "a.sna").string());
  EXPECT_EQ(resolve_snapshot_load_path(FileConfig{}, "b.sna"), "b.sna");
  FileConfig configured;
  configured.sna_path = "~/snaps";
  EXPECT_EQ(resolve_snapshot_load_path(configured, "a.sna"), "a.sna");
}

// Unlike loading, saving creates the target directory and reports ConfigError::Io when it cannot.
// A name with a directory part skips the lookup and creates nothing.
TEST(ResolvePaths, SnapshotSavePath) {
  {
    SCOPED_TRACE("bare name: the data directory's SNA is created");
    test::TempHome home(true);
    const auto path = resolve_snapshot_save_path(FileConfig{}, "snapshot.sna");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value(), (home.home() / ".corvina" / "SNA" / "snapshot.sna").string());
    EXPECT_TRUE(fs::is_directory(home.home() / ".corvina" / "SNA"));
  }
  {
    SCOPED_TRACE("a name with a directory part is unchanged and nothing is created");
    test::TempHome home(true);
    const auto path = resolve_snapshot_save_path(FileConfig{}, "out/snapshot.sna");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value(), "out/snapshot.sna");
    EXPECT_FALSE(fs::exists(home.cwd() / "out"));
    EXPECT_FALSE(fs::exists(home.home() / ".corvina"));
  }
  {
    SCOPED_TRACE("configured with a tilde");
    test::TempHome home(true);
    FileConfig file;
    file.sna_path = "~/snaps/cpc";
    const auto path = resolve_snapshot_save_path(file, "s.sna");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value(), (home.home() / "snaps" / "cpc" / "s.sna").string());
    EXPECT_TRUE(fs::is_directory(home.home() / "snaps" / "cpc"));
  }
  {
    SCOPED_TRACE("an empty sna_path is the working directory; nothing is created");
    test::TempHome home(true);
    FileConfig file;
    file.sna_path = "";
    const auto path = resolve_snapshot_save_path(file, "s.sna");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value(), "s.sna");
    EXPECT_TRUE(fs::is_empty(home.cwd()));
  }
  {
    SCOPED_TRACE("the directory cannot be created: Io");
    test::TempHome home(true);
    // A regular file at ~/file makes ~/file/sub impossible to create.
    test::write_text(home.home() / "file", "x");
    FileConfig file;
    file.sna_path = "~/file/sub";
    const auto path = resolve_snapshot_save_path(file, "s.sna");
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error(), ConfigError::Io);
  }
  {
    SCOPED_TRACE("no home directory: SNA in the working directory");
    test::TempHome home(true);
    // Without HOME, the data directory becomes the relative SNA, which is created in the working
    // directory.
    home.unset_home();
    const auto path = resolve_snapshot_save_path(FileConfig{}, "s.sna");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(path.value(), "SNA/s.sna");
    EXPECT_TRUE(fs::is_directory(home.cwd() / "SNA"));
  }
}

// Blank disks use dsk_path only for bare names. Unlike snapshot saves, the directory is not
// created.
TEST(ResolvePaths, BlankDiskPath) {
  test::TempHome home(true);
  FileConfig file;
  EXPECT_EQ(resolve_blank_disk_path(file, "new.dsk"), "new.dsk");
  file.dsk_path = "~/disks";
  EXPECT_EQ(resolve_blank_disk_path(file, "new.dsk"), (home.home() / "disks" / "new.dsk").string());
  EXPECT_FALSE(fs::exists(home.home() / "disks"));  // not created
  EXPECT_EQ(resolve_blank_disk_path(file, "a/new.dsk"), "a/new.dsk");
  EXPECT_EQ(resolve_blank_disk_path(file, "/abs/new.dsk"), "/abs/new.dsk");
}

// The directory name holds a byte that is not valid UTF-8. The returned text carries the same
// replacement sequence that utf8_lossy produces for one bad byte in the Latin-1 case of utf8_test,
// and the rest of the path is unchanged.
TEST(ResolvePaths, FileNamesThatAreNotUnicodeComeBackAsText) {
  test::TempHome home(true);
  test::write_text(home.home() / "d\xFF" / "x.dsk", "x");
  FileConfig file;
  file.dsk_path = "~/d\xFF";
  EXPECT_EQ(resolve_disk_path(file, "x.dsk"), home.home().string() + "/d\xEF\xBF\xBD/x.dsk");
}

}  // namespace
}  // namespace corvina
