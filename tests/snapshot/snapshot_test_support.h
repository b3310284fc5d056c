// Shared pieces of the snapshot tests: a private temporary folder, a machine
// with the real ROMs, the real SNA file, and the machine state a rejected
// load must leave alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/machine/machine.h"
#include "support/temp_dir.h"

namespace corvina::test {

// The real ROMs and the real snapshot; skipped (failed under CI) when the
// test data is absent.
class RealSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A machine built from the real ROM files, nothing run yet. The ROM paths
  // sit in its configuration copy, so a power cycle finds them again.
  Machine rom_machine() const;

  std::filesystem::path system_rom_;
  std::filesystem::path amsdos_rom_;
  std::filesystem::path sna_path_;
  std::vector<uint8_t> sna_bytes_;  // cpcrogue.sna as stored
};

// Everything a load changes, so that "untouched" can be checked: the saved
// image (registers, gate array, CRTC, PPI, AY, 128 KB of RAM), the whole RAM,
// and the counters a power cycle resets.
struct MachineFingerprint {
  std::vector<uint8_t> sna;
  std::vector<uint8_t> ram;
  uint64_t total_tstates = 0;
  uint32_t video_line = 0;
  uint8_t running = 0;

  friend bool operator==(const MachineFingerprint&, const MachineFingerprint&) = default;
};

MachineFingerprint fingerprint(const Machine& machine);

// A u16 of a file, little-endian, read straight from its bytes.
uint16_t file_word(const std::vector<uint8_t>& file, size_t offset);

bool log_has(const std::vector<std::string>& lines, const std::string& wanted);

// Counts the log lines that contain `part`.
size_t log_count(const std::vector<std::string>& lines, const std::string& part);

}  // namespace corvina::test
