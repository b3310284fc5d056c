/*
 * Shared fixture for the snapshot tests. SetUp finds the two ROM files and the real snapshot,
 * keeps their paths, reads the snapshot's bytes and empties the log. rom_machine then builds a new
 * machine from those ROM paths on each call. fingerprint records what a rejected load must leave
 * unchanged, and the remaining helpers read file words and search log lines.
 */
#include "snapshot/snapshot_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/applog.h"
#include "base/check.h"
#include "core/media/snapshot.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina::test {

void RealSnapshotTest::SetUp() {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(sna, "media/cpcrogue.sna");
  system_rom_ = system_rom;
  amsdos_rom_ = amsdos_rom;
  sna_path_ = sna;
  sna_bytes_ = read_file_bytes(sna);
  (void)take_log_messages();
}

Machine RealSnapshotTest::rom_machine() const {
  Result<Machine> built = build_rom_machine(system_rom_, amsdos_rom_);
  // SetUp found both files; a failure here is a broken test set-up.
  CHECK(built.ok());
  return std::move(built).value();
}

MachineFingerprint fingerprint(const Machine& machine) {
  // The whole RAM is copied beside the serialized image, so RAM the image leaves out is compared
  // too.
  return MachineFingerprint{serialize_sna(machine),
                            std::vector<uint8_t>(machine.memory.ram.begin(), machine.memory.ram.end()),
                            machine.total_tstates, machine.video_line, machine.running};
}

uint16_t file_word(const std::vector<uint8_t>& file, size_t offset) {
  // at() throws on an offset past the end instead of reading beyond it; bytes 0x8C, 0x4A give
  // 0x4A8C.
  return static_cast<uint16_t>(file.at(offset) | (file.at(offset + 1) << 8));
}

bool log_has(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

size_t log_count(const std::vector<std::string>& lines, const std::string& part) {
  // Substring match per line, unlike log_has, which needs a whole line to be equal.
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(part) != std::string::npos;
  }));
}

}  // namespace corvina::test
