/*
 * Locates the shared test data folder, checks for files in it, detects CI and reads whole files.
 */
#include "support/testdata.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace corvina::test {

std::filesystem::path testdata_root() {
  // An empty value counts as unset.
  if (const char* configured = std::getenv("CORVINA_TESTDATA"); configured && *configured) {
    return configured;
  }
  return std::filesystem::path(CORVINA_SOURCE_DIR) / ".." / "shared" / "testdata";
}

std::optional<std::filesystem::path> find_testdata(const std::string& relative_path) {
  std::filesystem::path path = testdata_root() / relative_path;
  std::error_code error;
  // The error_code form means an unreadable path reads as absent instead of throwing.
  if (std::filesystem::is_regular_file(path, error)) {
    return path;
  }
  return std::nullopt;
}

bool running_in_ci() {
  const char* ci = std::getenv("CI");
  // Only the exact text "true" counts; "1" does not.
  return ci && std::string(ci) == "true";
}

std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace corvina::test
