// What the tests that run the program share: a scoped environment variable,
// the real ROMs installed in a private home folder, and a shell command's
// output.
#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace corvina::test {

// Sets (or, with nothing, removes) an environment variable for the life of
// the object and puts the old value back afterwards.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const std::optional<std::string>& value);
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
  ~EnvironmentVariable();

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Copies the test data's French OS+BASIC and AMSDOS images into the home
// folder's ROM directory under the names the program looks for; false when
// the test data lacks them.
bool install_test_roms(const TempHome& home);

// The standard output of a shell command, without trailing blanks.
std::string command_output(const std::string& command);

// A path in single quotes for the shell (paths from TempDir hold no quote).
std::string shell_quoted(const std::string& path);

bool starts_with(const std::string& text, const std::string& prefix);

}  // namespace corvina::test
