// Commands that need the real firmware or media files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/applog.h"
#include "console_test_support.h"
#include "core/machine/status.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using test::console;

// True when the exact line appears anywhere in the drained log; used where other lines may
// surround the one being checked, instead of comparing the whole list.
bool logged(const std::vector<std::string>& log, std::string_view line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// rfind starting at position 0 can only match at the start, so this is a prefix test; error
// outputs are checked by prefix because the tests fix only their opening words.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Binds both ROM test files through CORVINA_REQUIRE_TESTDATA, builds a machine from them and
// asserts success, printing the build error otherwise. It declares a variable named built in the
// calling scope, so it can appear only once per scope.
#define BUILD_ROM_MACHINE(machine)                                            \
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");                 \
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");                    \
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);    \
  ASSERT_TRUE(built.ok()) << built.error().message;                           \
  Machine machine = std::move(built).value()

TEST(ConsoleRom, PowerCycleLogsItsLinesAndKeepsTheDebuggerState) {
  test::TempHome home;
  BUILD_ROM_MACHINE(machine);
  // Settings and debugger points are changed before the cycle so the test shows what survives it:
  // the RAM bank count is applied, the tape level returns to 0.1 rather than the 0.5 set here, the
  // breakpoint stays and the watchpoint is gone.
  console(machine, "ram 8");
  console(machine, "tapevol 50");
  console(machine, "b 0x1234");
  console(machine, "w 0x4000");
  // Drains the log so the next comparison sees only the power cycle's lines.
  take_log_messages();
  // The command prints nothing itself; its progress is reported only through the three log lines
  // checked next.
  EXPECT_EQ(console(machine, "pc"), "");
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{"Power off.", "Power on.", "Power cycle complete."}));
  EXPECT_EQ(machine.running, 1);
  EXPECT_EQ(machine.memory.extra_ram_banks, 8U);
  EXPECT_FLOAT_EQ(machine.psg.sound.tape_amplitude, 0.1F);
  EXPECT_EQ(console(machine, "b"), "0x1234\n");
  EXPECT_EQ(console(machine, "w"), "No watchpoints !\n");
}

TEST(ConsoleRom, PowerCycleNamesTheMissingDiagnosticRom) {
  // "Diagnostic ROM at slot 0F" ticked, then "Power cycle now", without the
  // diagnostic ROM: the line says which file to put back.
  test::TempHome home;
  BUILD_ROM_MACHINE(machine);
  EXPECT_EQ(console(machine, "diag on"), "Diagnostic ROM enabled (applies at the next power cycle, \"pc\").\n");
  take_log_messages();
  EXPECT_EQ(console(machine, "pc"), "");
  // The expected path joins the home's ROM folder and this file name, so the test expects the
  // diagnostic ROM to be looked up there.
  const std::string diag_path = (home.rom_dir() / "AmstradDiagUpper.rom").string();
  EXPECT_EQ(take_log_messages(),
            (std::vector<std::string>{"Power off.", "Power cycle failed: Can't read ROM file " + diag_path + ": " +
                                                        std::system_category().message(ENOENT)}));
  // A failed cycle leaves the machine stopped (running 0, against 1 after a successful cycle), and
  // no "Power on." line is logged.
  EXPECT_EQ(machine.running, 0);
}

TEST(ConsoleRom, DisassemblesTheFirmwareEntry) {
  BUILD_ROM_MACHINE(machine);
  const std::vector<std::string> lines = test::lines_of(console(machine, "d 0x0000"));
  // The disassembly starting at 0x0000 is expected to span exactly 21 lines.
  ASSERT_EQ(lines.size(), 21U);
  // The 6128's lower ROM opens with LD BC,$7F89 (gate array: mode and ROM
  // enables) then OUT (C),C.
  EXPECT_EQ(lines[0], "0000    " + disassembly_text(machine, 0x0000));
  // Each line starts with the four-digit address before the instruction text, so the second line
  // at 0003 confirms the three-byte length of LD BC,nn.
  EXPECT_NE(lines[0].find("LD BC,$7F89"), std::string::npos);
  EXPECT_EQ(lines[1].substr(0, 4), "0003");
  EXPECT_NE(lines[1].find("OUT (C),C"), std::string::npos);
  // The memory dump at 0x0000 is expected to carry the "(ROM Low)" marker followed by a RAM byte
  // column.
  EXPECT_NE(console(machine, "m 0x0000").find("(ROM Low)    RAM: 00"), std::string::npos);
}

// The console splits its line at white space: the media tests name their
// files relative to a private working folder, because the temporary folder or
// the test data folder may lie on a path with a space in it.
TEST(ConsoleMedia, DisksInsertEjectAndBlank) {
  test::TempHome home(true);
  CORVINA_REQUIRE_TESTDATA(hello_data, "media/hello.dsk");
  const fs::path hello = "hello.dsk";
  // copy_file with default options fails when the target exists, so each test relies on its own
  // fresh working folder.
  fs::copy_file(hello_data, hello);
  BUILD_ROM_MACHINE(machine);
  take_log_messages();
  // A successful insert prints nothing; the result is checked through the log and the drive state.
  EXPECT_EQ(console(machine, "disk " + hello.string()), "");
  EXPECT_TRUE(logged(take_log_messages(), "Floppy DSK Loaded on drive A: " + hello.string()));
  // Drive state is read through fdc.with, which hands the lambda an Fdc and passes its return
  // value back.
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; }), hello.string());

  EXPECT_EQ(console(machine, "disk eject"), "");
  EXPECT_TRUE(logged(take_log_messages(), "Floppy DSK Ejected from drive A"));
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.inserted; }), 0);

  // Drive B is off: the eject only logs the refusal.
  EXPECT_EQ(console(machine, "disk eject b"), "");
  EXPECT_TRUE(logged(take_log_messages(), "Drive B is not enabled in the configuration (config.toml)"));
  // Loading onto a disabled drive B is an error printed to the console, unlike the eject above,
  // which only logs.
  EXPECT_TRUE(starts_with(console(machine, "disk " + hello.string() + " b"), "Error loading disk: "));

  console(machine, "driveb on");
  // The drive letter is accepted in upper case here and in lower case in the eject below.
  EXPECT_EQ(console(machine, "disk " + hello.string() + " B"), "");
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b.path; }), hello.string());
  EXPECT_EQ(console(machine, "disk eject b"), "");
  EXPECT_TRUE(logged(take_log_messages(), "Floppy DSK Ejected from drive B"));

  const std::string missing = "missing.dsk";
  // A missing file is reported under the "Error loading disk: " prefix, and drive A stays empty.
  EXPECT_TRUE(starts_with(console(machine, "disk " + missing), "Error loading disk: "));
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.inserted; }), 0);

  const std::string blank = "new.dsk";
  // With no drive letter, blank creates the image and inserts it into drive A, as the path check
  // below shows.
  EXPECT_EQ(console(machine, "blank " + blank), "Blank disk created and inserted: " + blank + "\n");
  EXPECT_TRUE(fs::exists(blank));
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; }), blank);
  // The file now exists: it is not overwritten.
  EXPECT_TRUE(starts_with(console(machine, "blank " + blank), "Error creating blank disk: "));
  const std::string blank_b = "new-b.dsk";
  // With drive B off the refusal comes before any file is written, so the
  // same command works once drive B is on.
  console(machine, "driveb off");
  // The refusal names the configuration key, and the exists check after it proves no file was
  // written before the drive check.
  EXPECT_EQ(console(machine, "blank " + blank_b + " b"),
            "Error creating blank disk: Drive B is not enabled in the configuration (config.toml: [drives] "
            "drive_b = true)\n");
  EXPECT_FALSE(fs::exists(blank_b));
  console(machine, "driveb on");
  EXPECT_EQ(console(machine, "blank " + blank_b + " b"), "Blank disk created and inserted: " + blank_b + "\n");
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b.path; }), blank_b);
}

TEST(ConsoleMedia, TapeInsertAndEject) {
  test::TempHome home(true);
  CORVINA_REQUIRE_TESTDATA(tape_data, "media/cpcrogue.cdt");
  const fs::path tape = "cpcrogue.cdt";
  fs::copy_file(tape_data, tape);
  BUILD_ROM_MACHINE(machine);
  take_log_messages();
  EXPECT_EQ(console(machine, "tape " + tape.string()), "");
  EXPECT_EQ(machine.tape.with([](const TapeDeck& deck) { return deck.path; }), tape.string());
  EXPECT_EQ(console(machine, "tape eject"), "");
  EXPECT_TRUE(logged(take_log_messages(), "Tape Ejected"));
  // After an eject the path is an empty optional, not an empty string.
  EXPECT_FALSE(machine.tape.with([](const TapeDeck& deck) { return deck.path; }).has_value());
  const std::string missing = "missing.cdt";
  EXPECT_TRUE(starts_with(console(machine, "tape " + missing), "Error loading tape: "));
}

TEST(ConsoleMedia, SnapshotsSaveAndLoad) {
  test::TempHome home(true);
  CORVINA_REQUIRE_TESTDATA(snapshot_data, "media/cpcrogue.sna");
  const fs::path snapshot = "cpcrogue.sna";
  fs::copy_file(snapshot_data, snapshot);
  BUILD_ROM_MACHINE(machine);
  // Without a file name snapload prints only its usage line.
  EXPECT_EQ(console(machine, "snapload"), "Usage: snapload <file.sna>\n");
  const std::string missing = "missing.sna";
  EXPECT_TRUE(starts_with(console(machine, "snapload " + missing), "Error loading snapshot: "));

  take_log_messages();
  EXPECT_EQ(console(machine, "snapload " + snapshot.string()), "");
  const std::vector<std::string> log = take_log_messages();
  // Loading a snapshot goes through a full power cycle, as the logged line shows, and leaves the
  // machine running.
  EXPECT_TRUE(logged(log, "Power cycle complete."));
  EXPECT_EQ(machine.running, 1);

  // A bare name goes to the snapshot directory of the data directory.
  EXPECT_EQ(console(machine, "snap"), "");
  // With no argument the snapshot is saved as snapshot.sna under .corvina/SNA in the home folder.
  EXPECT_TRUE(fs::exists(home.home() / ".corvina" / "SNA" / "snapshot.sna"));
  const std::string saved = "./mine.sna";
  EXPECT_EQ(console(machine, "snap " + saved), "");
  // The same machine state is saved twice, so the explicit path and the default one are expected
  // to give files of equal size.
  EXPECT_EQ(fs::file_size(saved), fs::file_size(home.home() / ".corvina" / "SNA" / "snapshot.sna"));
  const std::string unwritable = "no-such-dir/x.sna";
  // A path into a folder that does not exist is reported as a save error.
  EXPECT_TRUE(starts_with(console(machine, "snap " + unwritable), "Error saving snapshot: "));
}

}  // namespace
}  // namespace corvina
