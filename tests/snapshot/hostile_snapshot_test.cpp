// Cut and corrupted copies of a real snapshot: every one gives an error or a
// machine that keeps running, never a crash or a read past the file (this
// binary runs under AddressSanitizer in CI; each case is its own exactly
// sized buffer so that an overread is caught).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/media/snapshot.h"
#include "snapshot/snapshot_test_support.h"

namespace corvina {
namespace {

class HostileSnapshot : public test::RealSnapshotTest {};

TEST_F(HostileSnapshot, EveryCutIsAnError) {
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut <= 0x120; ++cut) cuts.push_back(cut);  // through the header, byte by byte
  for (size_t cut = 0x121; cut < sna_bytes_.size(); cut += 251) cuts.push_back(cut);
  cuts.push_back(sna_bytes_.size() - 1);

  Machine machine = rom_machine();
  run_frame(machine);
  const test::MachineFingerprint before = test::fingerprint(machine);
  (void)take_log_messages();
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> file(sna_bytes_.begin(), sna_bytes_.begin() + static_cast<long>(cut));
    const Result<void> loaded = apply_sna(machine, "cut.sna", file);
    ASSERT_FALSE(loaded.ok());
    const std::string expected =
        cut < 0x100 ? "cut.sna is not a .SNA snapshot"
                    : "cut.sna: truncated, header announces 64 KB of RAM but only " + std::to_string(cut - 0x100) +
                          " bytes follow it";
    EXPECT_EQ(loaded.error().message, expected);
  }
  EXPECT_TRUE(take_log_messages().empty());
  EXPECT_TRUE(test::fingerprint(machine) == before);
}

// Each field byte in turn set to 0x00 and to 0xFF, and every fourth byte of
// the part the loader ignores (0x6E on); what loads then runs a while, since a
// hostile header's values reach the devices. Every load is a power cycle,
// hence the sampling of the ignored part.
TEST_F(HostileSnapshot, EveryHeaderByteCorrupted) {
  constexpr int STEPS_AFTER_LOAD = 300;
  Machine machine = rom_machine();
  size_t loaded_count = 0;
  for (size_t offset = 0; offset < 0x100; offset += offset < 0x6E ? 1 : 4) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " value " << int{value});
      std::vector<uint8_t> file = sna_bytes_;
      file[offset] = value;
      const Result<void> loaded = apply_sna(machine, "bad.sna", file);
      if (offset < 8 && value != sna_bytes_[offset]) {
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, "bad.sna is not a .SNA snapshot");
        continue;
      }
      if (offset == 0x6B) {
        // 0x00 leaves 0 KB (compressed); 0xFF leaves 0xC0 = 192 KB, truncated.
        ASSERT_FALSE(loaded.ok());
        continue;
      }
      if (offset == 0x6C && value == 0xFF) {
        ASSERT_FALSE(loaded.ok());
        continue;
      }
      ASSERT_TRUE(loaded.ok()) << loaded.error().message;
      ++loaded_count;
      for (int step = 0; step < STEPS_AFTER_LOAD && machine.running == 1; ++step) step_machine(machine);
    }
    (void)take_log_messages();
  }
  EXPECT_GT(loaded_count, 230u);
}

// Many header bytes changed at once, from a fixed seed.
TEST_F(HostileSnapshot, RandomHeaderCorruption) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> offset_of(0, 0xFF);
  std::uniform_int_distribution<int> byte_of(0, 0xFF);
  Machine machine = rom_machine();
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> file = sna_bytes_;
    // Keep the signature most of the time, so that the fields are reached.
    const int first = round % 4 == 0 ? 0 : 8;
    for (int change = 0; change < 12; ++change) {
      file[static_cast<size_t>(std::max(first, offset_of(random)))] = static_cast<uint8_t>(byte_of(random));
    }
    const Result<void> loaded = apply_sna(machine, "random.sna", file);
    if (!loaded.ok()) {
      EXPECT_EQ(loaded.error().message.rfind("random.sna", 0), 0u) << loaded.error().message;
      continue;
    }
    for (int step = 0; step < 300 && machine.running == 1; ++step) step_machine(machine);
    (void)take_log_messages();
  }
  (void)take_log_messages();
}

}  // namespace
}  // namespace corvina
