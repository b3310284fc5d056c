// Start-up with a stub main loop: the log lines in order, the media still
// processed after a ROM failure, what the main loop is handed, the fatal
// error line and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/applog.h"
#include "core/machine/tape.h"
#include "corvina/app/app_main.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// What the stub main loop saw.
struct LoopCall {
  // Stays false unless app_main actually runs the loop, so each test asserts it before trusting
  // the other fields, which would otherwise just hold their defaults.
  bool called = false;
  bool roms_missing = false;
  uint8_t diag = 0;
  uint8_t running = 0;
  std::optional<Autotype> autotype;
  bool disk_in_a = false;
  std::string tape_path;
  std::vector<std::string> log;  // everything logged before the loop ran
};

struct StartUp {
  int status = -1;
  std::string error_output;
  LoopCall call;
};

// Runs app_main once with the program name "corvina" put in front of `args`, as a real command
// line has. The stub loop copies what the tests check out of the machine while it runs, because
// the machine is handed over by value. It then returns `loop_result`, so a test can make the main
// loop fail.
StartUp start(std::vector<std::string> args, Result<void> loop_result = {}) {
  StartUp result;
  args.insert(args.begin(), "corvina");
  // Capturing `result` by reference works because app_main calls the loop before start returns.
  const MainLoopFunction loop = [&](Machine machine, std::optional<Autotype> autotype, bool roms_missing) {
    LoopCall& call = result.call;
    call.called = true;
    call.roms_missing = roms_missing;
    call.diag = machine.diag_rom_enabled;
    call.running = machine.running;
    call.autotype = std::move(autotype);
    // A drive counts as loaded when its `inserted` is nonzero; a tape deck with no path is
    // recorded as the empty string.
    call.disk_in_a = machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.inserted != 0; });
    call.tape_path = machine.tape.with([](const TapeDeck& deck) { return deck.path.value_or(""); });
    // Only start-up's own lines are here, because messages left over from earlier tests are taken
    // and dropped just before app_main is called.
    call.log = take_log_messages();
    return loop_result;
  };
  // The fatal error line goes to this stream rather than the log, so a test can compare it
  // exactly.
  std::ostringstream errors;
  (void)take_log_messages();
  result.status = app_main(args, loop, errors);
  result.error_output = errors.str();
  return result;
}

// Copies the test images under the two names the installer's main archive writes, so start-up
// finds a complete system ROM set.
void install_roms(const test::TempHome& home, const std::filesystem::path& os, const std::filesystem::path& amsdos) {
  std::filesystem::create_directories(home.rom_dir());
  std::filesystem::copy_file(os, home.rom_dir() / "OS6128-AZERTY.rom");
  std::filesystem::copy_file(amsdos, home.rom_dir() / "AMSDOS.ROM");
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Each medium given on the command line still gets its own failure line after the ROM failure. The
// line order checked below is: header, config, the first ROM read failure, the installer notice,
// then disk, tape and snapshot.
TEST(StartUp, MissingRomsOfferTheInstallerAndTheMediaAreStillProcessed) {
  test::TempHome home(true);
  const StartUp s = start({"--disk", "nope.dsk", "--tape=nope.cdt", "-s", "nope.sna", "-a", "run"});
  ASSERT_TRUE(s.call.called);
  EXPECT_EQ(s.status, 0);
  EXPECT_TRUE(s.error_output.empty());
  EXPECT_TRUE(s.call.roms_missing);
  // On failure, the printed log shows which line is missing or extra.
  ASSERT_EQ(s.call.log.size(), 7u) << ::testing::PrintToString(s.call.log);
  EXPECT_EQ(s.call.log[0], "=== Amstrad CPC 6128 ===");
  EXPECT_EQ(s.call.log[1], "Config file not found or invalid: drive B disabled by default.");
  // The first file that failed, with its path and the reason.
  EXPECT_EQ(s.call.log[2], "Can't read ROM file " + (home.rom_dir() / "OS6128-AZERTY.rom").string() + ": " +
                               std::system_category().message(ENOENT));
  EXPECT_EQ(s.call.log[3], "No ROMs found in ~/.corvina/ROM \xE2\x80\x94 opening the ROM installer.");
  EXPECT_TRUE(starts_with(s.call.log[4], "Can't load disk 'nope.dsk': ")) << s.call.log[4];
  EXPECT_TRUE(starts_with(s.call.log[5], "Can't load tape 'nope.cdt': ")) << s.call.log[5];
  EXPECT_TRUE(starts_with(s.call.log[6], "Can't load snapshot 'nope.sna': ")) << s.call.log[6];
  ASSERT_TRUE(s.call.autotype.has_value());  // typing queued all the same
  EXPECT_EQ(s.call.autotype->keys.size(), 4u);  // R, U, N, Return
}

TEST(StartUp, WithRomsTheMachineIsReadyAndTheMediaGoIn) {
  CORVINA_REQUIRE_TESTDATA(os, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  CORVINA_REQUIRE_TESTDATA(tape, "media/cpcrogue.cdt");
  test::TempHome home(true);
  install_roms(home, os, amsdos);
  // Mixes the joined short form for the disk with the separate short form for the tape.
  const StartUp s = start({"-d=" + disk.string(), "-t", tape.string(), "--autocmd", "cat\n"});
  ASSERT_TRUE(s.call.called);
  EXPECT_FALSE(s.call.roms_missing);
  EXPECT_EQ(s.call.running, 1);
  EXPECT_TRUE(s.call.disk_in_a);
  EXPECT_EQ(s.call.tape_path, tape.string());
  // A clean start logs no line containing "Can't" or "No ROMs".
  for (const std::string& line : s.call.log) {
    EXPECT_EQ(line.find("Can't"), std::string::npos) << line;
    EXPECT_EQ(line.find("No ROMs"), std::string::npos) << line;
  }
  ASSERT_TRUE(s.call.autotype.has_value());
  EXPECT_EQ(s.call.autotype->keys.size(), 4u);  // C, A, T, Return: no second line feed
  EXPECT_EQ(s.call.diag, 0);
}

TEST(StartUp, DiagWithoutTheDiagnosticRomSaysThatFileIsMissing) {
  // The system ROMs are there: only the diagnostic ROM that --diag asks for
  // is not, and that is what the log says, not "No ROMs found".
  CORVINA_REQUIRE_TESTDATA(os, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos, "roms/amsdos.rom");
  test::TempHome home(true);
  install_roms(home, os, amsdos);
  // The system ROMs load, but roms_missing is still true because the ROM that --diag asks for is
  // absent.
  const StartUp s = start({"--diag"});
  ASSERT_TRUE(s.call.called);
  EXPECT_TRUE(s.call.roms_missing);
  EXPECT_EQ(s.call.diag, 1);
  ASSERT_EQ(s.call.log.size(), 4u) << ::testing::PrintToString(s.call.log);
  EXPECT_EQ(s.call.log[2], "Can't read ROM file " + (home.rom_dir() / "AmstradDiagUpper.rom").string() + ": " +
                               std::system_category().message(ENOENT));
  EXPECT_EQ(s.call.log[3], "Diagnostic ROM missing for --diag \xE2\x80\x94 opening the ROM installer.");
}

TEST(StartUp, EdgeCasesOfTheOptions) {
  test::TempHome home(true);
  // "--disk=" gives an empty name; "--tape" last gives no tape and no line.
  const StartUp s = start({"--diag", "--disk=", "--tape"});
  EXPECT_EQ(s.call.diag, 1);
  // Without --autocmd, no autotype is passed to the loop.
  EXPECT_FALSE(s.call.autotype.has_value());
  std::vector<std::string> disk_lines;
  for (const std::string& line : s.call.log) {
    // Checking every line shows that a value-less --tape is skipped silently.
    EXPECT_EQ(line.find("tape"), std::string::npos) << line;
    if (starts_with(line, "Can't load disk")) disk_lines.push_back(line);
  }
  ASSERT_EQ(disk_lines.size(), 1u);
  EXPECT_TRUE(starts_with(disk_lines[0], "Can't load disk '': ")) << disk_lines[0];
}

TEST(StartUp, AFailingMainLoopEndsWithTheErrorLineAndStatusOne) {
  test::TempHome home(true);
  // The message holds a quote pair and a backslash, so both kinds of escape show in the one error
  // line.
  const StartUp s = start({}, make_error("No \"video\" device \\ here"));
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.error_output, "Error: \"No \\\"video\\\" device \\\\ here\"\n");
}

TEST(StartUp, FatalErrorLineQuotesAndEscapes) {
  struct Case {
    const char* text;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"bogus not available", "Error: \"bogus not available\"\n"},
      {"", "Error: \"\"\n"},
      {"a \"b\" c", "Error: \"a \\\"b\\\" c\"\n"},
      {"C:\\path", "Error: \"C:\\\\path\"\n"},
      {"two\nlines\ttab", "Error: \"two\\nlines\\ttab\"\n"},
      {"bell\x07", "Error: \"bell\\u{7}\"\n"},
      {"caf\xC3\xA9", "Error: \"caf\xC3\xA9\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fatal_error_line(c.text), c.line);
  }
}

}  // namespace
}  // namespace corvina
