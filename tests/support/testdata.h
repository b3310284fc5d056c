// Where tests find the shared reference material (real ROMs, disk images,
// Z80 exercisers). The folder sits beside the repository, never inside it,
// because the ROMs are not ours to redistribute.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvina::test {

// $CORVINA_TESTDATA, else ../shared/testdata from the repository root.
std::filesystem::path testdata_root();

// The full path of a file under the test data folder, or nothing when it is
// absent.
std::optional<std::filesystem::path> find_testdata(const std::string& relative_path);

// True when running under CI, where missing test data is a failure, not a skip.
bool running_in_ci();

std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path);

}  // namespace corvina::test

// Skips the test with the reason, except under CI=true, where every test must
// run: there the same reason fails it.
#define CORVINA_SKIP_UNLESS_CI(reason)                                                 \
  do {                                                                                 \
    if (::corvina::test::running_in_ci()) FAIL() << "cannot run under CI: " << reason; \
    GTEST_SKIP() << reason;                                                            \
  } while (false)

// Binds `var` to the path of a test data file; skips the test (fails it under
// CI=true) when the file is absent.
#define CORVINA_REQUIRE_TESTDATA(var, relative_path)                                  \
  const auto var##_found = ::corvina::test::find_testdata(relative_path);             \
  if (!var##_found) {                                                                  \
    if (::corvina::test::running_in_ci()) {                                            \
      FAIL() << "test data missing under CI: " << (relative_path) << " (looked in "    \
             << ::corvina::test::testdata_root() << ")";                               \
    }                                                                                  \
    GTEST_SKIP() << "test data not found: " << (relative_path) << " (looked in "       \
                 << ::corvina::test::testdata_root() << "; set CORVINA_TESTDATA)";     \
  }                                                                                    \
  const std::filesystem::path var = *var##_found
