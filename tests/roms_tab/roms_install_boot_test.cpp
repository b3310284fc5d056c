// From a machine without ROMs to BASIC's "Ready": the ROMs tab installs real
// ROM images (zipped by the test from the shared test data and served by the
// local HTTPS server), sends its one power cycle, and the machine, executing
// that command as the main loop does, boots from the installed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/applog.h"
#include "core/debugger/console.h"
#include "core/machine/machine.h"
#include "core/machine/roms.h"
#include "core/machine/step.h"
#include "corvina/panels/roms_tab.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "test_files.h"
#include "test_https_server.h"
#include "zip_builder.h"

namespace corvina {
namespace {

TEST(RomsTabBoot, InstalledRomsBootToReady) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(diag_rom, "diag/AmstradDiagUpper.rom");
  test::TempHome home;
  test::TestHttpsServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const auto os = test::read_file_bytes(system_rom);
  test::put_file(server.files_dir() / "azerty.zip",
                 test::build_zip({{"CPC6128.ROM", os, test::ZipMethod::Deflate},
                                  {"CPCADOS.ROM", test::read_file_bytes(amsdos_rom), test::ZipMethod::Zstd}}));
  test::put_file(server.files_dir() / "AmstradDiag.zip",
                 test::build_zip({{"AmstradDiagUpper.rom", test::read_file_bytes(diag_rom)}}));

  // Start-up without ROMs, as the program does it.
  Machine machine = build_machine();
  ASSERT_FALSE(load_roms(machine).ok());
  (void)take_log_messages();

  RomsTabState tab;
  InstallerSettings settings;
  settings.main_archive.url = server.url("files/azerty.zip");
  settings.diagnostic_archive.url = server.url("files/AmstradDiag.zip");
  settings.https.ca_file = server.ca_file().string();
  tab.installer_job = rom_installer_job(settings);
  tab.rom_consent = true;
  start_rom_installation(tab);
  const CommandSender commands = clone_command_sender(machine);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::holds_alternative<InstallerStatus::Running>(tab.installer_status.value) &&
         std::chrono::steady_clock::now() < give_up) {
    drain_installer_channel(tab, commands);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::holds_alternative<InstallerStatus::Done>(tab.installer_status.value));
  EXPECT_EQ(std::get<InstallerStatus::Done>(tab.installer_status.value).roms.size(), 3u);
  EXPECT_EQ(check_rom_files(machine.config.rom), ROM_SET_WITH_DIAGNOSTIC);

  // The main loop executes one queued command per frame: the power cycle.
  ASSERT_TRUE(run_console_command(machine).has_value());
  EXPECT_FALSE(run_console_command(machine).has_value());
  const auto log = take_log_messages();
  EXPECT_NE(std::find(log.begin(), log.end(), "Power cycle complete."), log.end());
  ASSERT_EQ(machine.running, 1);

  const auto font = test::find_rom_font(test::file_bytes(home.rom_dir() / "OS6128-AZERTY.rom"));
  ASSERT_TRUE(font.has_value());
  bool ready = false;
  for (int frame = 0; frame < 100 && !ready; ++frame) {
    run_frame(machine);
    const auto rows = test::screen_text(machine, *font);
    ready = std::find(rows.begin(), rows.end(), "Ready") != rows.end();
  }
  EXPECT_TRUE(ready) << test::screen_text_block(machine, *font);
}

}  // namespace
}  // namespace corvina
