/*
 * Test helpers built on POSIX and std::filesystem: an environment variable restored when its guard
 * is destroyed, ROM images copied into a temporary home, and a shell command's output read through
 * a pipe.
 */
#include "program_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/testdata.h"

namespace corvina::test {

namespace {

// An empty optional removes the variable; otherwise it is set, overwriting any value it had.
void set_variable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

EnvironmentVariable::EnvironmentVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
  // Copied at once, since a later setenv may overwrite the string getenv returned; an absent
  // variable leaves old_ empty, so the destructor removes it.
  if (const char* old = std::getenv(name)) old_ = old;
  set_variable(name_, value);
}

EnvironmentVariable::~EnvironmentVariable() { set_variable(name_, old_); }

bool install_test_roms(const TempHome& home) {
  const auto os = find_testdata("roms/cpc6128fr.rom");
  const auto amsdos = find_testdata("roms/amsdos.rom");
  if (!os || !amsdos) return false;
  std::filesystem::create_directories(home.rom_dir());
  // Without overwrite options copy_file throws when the target exists, so each home takes this
  // call once.
  std::filesystem::copy_file(*os, home.rom_dir() / "OS6128-AZERTY.rom");
  std::filesystem::copy_file(*amsdos, home.rom_dir() / "AMSDOS.ROM");
  return true;
}

std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ::pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return output;
}

std::string shell_quoted(const std::string& path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted.push_back('\'');
  quoted.append(path);
  quoted.push_back('\'');
  return quoted;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace corvina::test
