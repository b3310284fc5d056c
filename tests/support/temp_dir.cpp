/*
 * TempDir makes a unique folder with mkdtemp and removes it recursively, ignoring errors. TempHome
 * makes home and, optionally, cwd folders inside its TempDir. It points HOME and the working
 * directory there, and its destructor restores both before root_ is removed.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <system_error>

#include "base/check.h"

namespace fs = std::filesystem;

namespace corvina::test {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "corvina-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the real name.
  CHECK(::mkdtemp(pattern.data()) != nullptr);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(path_, error);
}

TempHome::TempHome(bool own_cwd) {
  home_ = root_.path() / "home";
  fs::create_directories(home_);
  if (const char* home = std::getenv("HOME")) old_home_ = home;
  ::setenv("HOME", home_.c_str(), 1);
  if (own_cwd) {
    cwd_ = root_.path() / "cwd";
    fs::create_directories(cwd_);
    old_cwd_ = fs::current_path();
    fs::current_path(cwd_);
  }
}

TempHome::~TempHome() {
  // An empty old_cwd_ means own_cwd was false. The body runs before root_ is destroyed, so the
  // process leaves the folder before it is deleted.
  if (!old_cwd_.empty()) fs::current_path(old_cwd_);
  if (old_home_) {
    ::setenv("HOME", old_home_->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

void TempHome::unset_home() { ::unsetenv("HOME"); }

}  // namespace corvina::test
