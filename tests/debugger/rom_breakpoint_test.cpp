// A breakpoint in the real firmware: the 6128's KM SCAN KEYS indirection,
// which the firmware's frame-flyback ticker calls to scan the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/bus.h"
#include "core/machine/machine.h"
#include "core/machine/status.h"
#include "core/machine/step.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// KM SCAN KEYS indirection in the 6128 firmware's RAM jump area (CPC 6128
// firmware guide: indirections BDCD-BDF4, the last one new with the 664/6128).
constexpr uint16_t KM_SCAN_KEYS = 0xBDF4;

TEST(RomBreakpoint, StopsAtTheKeyboardScan) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(*system_rom_found, *amsdos_rom_found);
  ASSERT_TRUE(built.ok()) << built.error().message;
  Machine machine = std::move(built.value());

  machine.breakpoints.insert(KM_SCAN_KEYS);
  take_log_messages();
  // The firmware copies its indirections to RAM early in the boot and scans
  // the keyboard every 1/50 s from then on: well within 3 s of emulated time.
  for (int frame = 0; frame < 150 && machine.running != 0; ++frame) run_frame(machine, nullptr);
  ASSERT_EQ(machine.running, 0) << "the keyboard scan was never reached";
  EXPECT_EQ(machine.cpu.main.pc, KM_SCAN_KEYS);
  EXPECT_EQ(machine.skip_breakpoint_once, 1);

  const std::vector<std::string> log = take_log_messages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Breakpoint reached at 0xBDF4 (Total Ticks: " + std::to_string(machine.total_tstates) + ")");

  // The indirection is a jump into the lower ROM, where the scan itself lives.
  EXPECT_EQ(read_byte(machine, KM_SCAN_KEYS), 0xC3) << disassembly_text(machine, KM_SCAN_KEYS);
  EXPECT_LT(read_word(machine, KM_SCAN_KEYS + 1), 0x4000);

  // The ticker runs from the interrupt handler: the dump shows PC at the
  // breakpoint, interrupts disabled (IFF1 clear inside the handler) and the
  // firmware's interrupt mode 1.
  const std::string dump = format_registers(machine);
  EXPECT_TRUE(dump.starts_with("=== REGISTERS & STATUS ===\nPC :0xBDF4   SP : 0x")) << dump;
  EXPECT_NE(dump.find("IFF1 : false"), std::string::npos) << dump;
  EXPECT_NE(dump.find("IM : 1"), std::string::npos) << dump;

  // Resuming passes the breakpoint once, and the next frame's scan stops again.
  machine.running = 1;
  const uint64_t stopped_at = machine.total_tstates;
  EXPECT_GT(step_machine(machine), 0U);
  for (int frame = 0; frame < 5 && machine.running != 0; ++frame) run_frame(machine, nullptr);
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(machine.cpu.main.pc, KM_SCAN_KEYS);
  EXPECT_GT(machine.total_tstates, stopped_at);
}

}  // namespace
}  // namespace corvina
