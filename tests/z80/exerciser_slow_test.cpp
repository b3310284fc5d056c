// The Z80 instruction exercisers by Frank D. Cringle, run to completion under
// a tiny CP/M. PRELIM checks the instructions the exercisers rely on;
// ZEXDOC compares CRCs of 67 instruction groups with flag bits 3 and 5
// masked, ZEXALL with every flag bit.
#include <gtest/gtest.h>

#include <memory>

#include "support/testdata.h"
#include "z80/cpm_harness.h"

namespace corvina {
namespace {

// Far above what the exercisers need (ZEXALL: about 46.7 billion T-states).
constexpr uint64_t kTstateLimit = 60'000'000'000ULL;

void expect_exerciser_passes(const std::filesystem::path& path, const std::string& last_line) {
  const test::CpmRun run = test::run_cpm_program(test::read_file_bytes(path), kTstateLimit);
  SCOPED_TRACE(run.output);
  EXPECT_TRUE(run.warm_booted) << "stopped after " << run.tstates << " T-states";
  EXPECT_NE(run.output.find(last_line), std::string::npos);
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos);
}

TEST(Z80Exercisers, PrelimPasses) {
  CORVINA_REQUIRE_TESTDATA(path, "z80/prelim.com");
  expect_exerciser_passes(path, "Preliminary tests complete");
}

TEST(Z80Exercisers, ZexdocPassesEveryGroup) {
  CORVINA_REQUIRE_TESTDATA(path, "z80/zexdoc.com");
  expect_exerciser_passes(path, "Tests complete");
}

TEST(Z80Exercisers, ZexallPassesEveryGroup) {
  CORVINA_REQUIRE_TESTDATA(path, "z80/zexall.com");
  expect_exerciser_passes(path, "Tests complete");
}

}  // namespace
}  // namespace corvina
