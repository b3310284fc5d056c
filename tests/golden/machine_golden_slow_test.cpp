// The whole machine on the real ROMs and media, hashed frame by frame: boot
// on both ROM sets, a typed BASIC program that plays SOUND with an envelope
// and noise, and cpcrogue loaded from disk, from tape and from its snapshot
// and played for a while. Each run's hashes must match the recorded table
// exactly; set CORVINA_GOLDEN_RECORD=1 to print a new table instead (only
// for a change of behaviour made on purpose).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/applog.h"
#include "core/machine/autotype.h"
#include "core/machine/tape.h"
#include "core/media/disk_media.h"
#include "core/media/snapshot.h"
#include "golden/golden_expected.h"
#include "support/golden_run.h"
#include "support/key_tables.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina::test {
namespace {

constexpr int BOOT_FRAMES = 150;
// Enough for any of the texts below at 0.1 s a key.
constexpr int TYPING_BOUND = 1500;

bool recording() {
  const char* value = std::getenv("CORVINA_GOLDEN_RECORD");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

void check_or_print(const std::string& name, const GoldenRun& run, const std::vector<GoldenCheckpoint>& expected) {
  if (recording()) {
    std::printf("%s", golden_table_text(name, run.checkpoints).c_str());
    // A variable left over in the environment must not turn the check off.
    if (running_in_ci()) ADD_FAILURE() << "CORVINA_GOLDEN_RECORD is set under CI: the table was printed, not checked";
    return;
  }
  ASSERT_EQ(run.checkpoints.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const GoldenCheckpoint& got = run.checkpoints[i];
    const GoldenCheckpoint& want = expected[i];
    // The first difference is the one worth reading: later ones follow from it.
    ASSERT_EQ(got.frame, want.frame);
    ASSERT_EQ(got.state, want.state) << "machine state differs at frame " << want.frame;
    ASSERT_EQ(got.picture, want.picture) << "picture differs by frame " << want.frame;
    ASSERT_EQ(got.sound, want.sound) << "sound differs by frame " << want.frame;
  }
}

// Types `text` (from BASIC's prompt) frame by frame, hashing as it goes.
void type_text(GoldenRun& run, const std::string& text) {
  Autotype typing = parse_autotype_text(text);
  typing.timer = 1;
  for (int frame = 0; frame < TYPING_BOUND && typing.state != AutotypeState::Done; ++frame) run.run_frames(1, &typing);
  ASSERT_EQ(typing.state, AutotypeState::Done);
}

// Holds a matrix key for a few frames, then lets it go for a few.
void tap_key(GoldenRun& run, uint8_t line, uint8_t bit, bool shift = false, int frames = 3) {
  if (shift) run.set_key(2, 5, true);
  run.set_key(line, bit, true);
  run.run_frames(frames);
  run.set_key(line, bit, false);
  if (shift) run.set_key(2, 5, false);
  run.run_frames(frames);
}

Result<Machine> french_machine(const std::filesystem::path& system_rom, const std::filesystem::path& amsdos_rom) {
  return build_rom_machine(system_rom, amsdos_rom);
}

// The game's own keys (i, k, j, l: up, down, left, right; s: wait), after
// Return to leave its title page.
void play_a_while(GoldenRun& run) {
  tap_key(run, 2, 2, false, 5);  // Return
  tap_key(run, 0, 6, false, 5);  // Enter
  const std::pair<uint8_t, uint8_t> moves[] = {{4, 3}, {4, 4}, {4, 5}, {5, 5}, {7, 4}, {4, 4}, {4, 4}, {4, 5},
                                               {5, 5}, {4, 3}, {7, 4}, {4, 5}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& [line, bit] : moves) tap_key(run, line, bit, false, 4);
  }
}

TEST(MachineGolden, EnglishRomBoot) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  GoldenRun run{std::move(built).value()};
  run.checkpoint_every = 50;
  run.run_frames(400);
  check_or_print("GOLDEN_ENGLISH_BOOT", run, GOLDEN_ENGLISH_BOOT);
  (void)take_log_messages();
}

TEST(MachineGolden, BasicProgramWithSound) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = french_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  GoldenRun run{std::move(built).value()};
  run.run_frames(BOOT_FRAMES);
  // A falling envelope on channel A, noise on B, a plain tone on C, a mode
  // change and coloured inks, all in a loop.
  type_text(run,
            "10 ENV 1,15,-1,4\r"
            "20 SOUND 1,239,60,15,1\r"
            "30 SOUND 2,190,40,12,0,0,5\r"
            "40 SOUND 4,100,20,10\r"
            "50 PRINT 12345,\"SOUND\"\r"
            "60 GOTO 20\r"
            "RUN\r");
  run.run_frames(600);
  tap_key(run, 8, 2);  // Esc twice: break into the program
  tap_key(run, 8, 2);
  type_text(run, "MODE 0:INK 1,6:BORDER 3:LIST\r");
  run.run_frames(100);
  check_or_print("GOLDEN_BASIC_SOUND", run, GOLDEN_BASIC_SOUND);
  (void)take_log_messages();
}

TEST(MachineGolden, CpcRogueFromDisk) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(disk, "media/cpcrogue.dsk");
  Result<Machine> built = french_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  GoldenRun run{std::move(built).value()};
  run.run_frames(BOOT_FRAMES);
  ASSERT_TRUE(insert_disk_a(run.machine, disk.string()).ok());
  type_text(run, "run\"cpcrogue\r");
  run.run_frames(800);
  play_a_while(run);
  run.run_frames(200);
  check_or_print("GOLDEN_DISK", run, GOLDEN_DISK);
  (void)take_log_messages();
}

TEST(MachineGolden, CpcRogueFromTape) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(tape, "media/cpcrogue.cdt");
  Result<Machine> built = french_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  const std::optional<KeyTranslationTables> keys = find_key_tables(read_file_bytes(system_rom));
  ASSERT_TRUE(keys.has_value());
  GoldenRun run{std::move(built).value()};
  run.checkpoint_every = 250;
  run.run_frames(BOOT_FRAMES);
  // Automatic typing has no key for '|': the firmware's own table says which
  // matrix position gives it.
  std::optional<std::pair<size_t, bool>> bar;
  for (size_t i = 0; i < 80 && !bar; ++i) {
    if (keys->normal[i] == '|') bar = {i, false};
    if (keys->shifted[i] == '|') bar = {i, true};
  }
  ASSERT_TRUE(bar.has_value());
  tap_key(run, static_cast<uint8_t>(bar->first / 8), static_cast<uint8_t>(bar->first % 8), bar->second);
  type_text(run, "tape\r");
  ASSERT_TRUE(insert_tape(run.machine, tape.string()).ok());
  type_text(run, "run\"\r");
  run.run_frames(50);
  type_text(run, " ");
  // The whole load, then the game for a while.
  for (int frame = 0; frame < 5000; frame += 50) {
    run.run_frames(50);
    const bool loaded = run.machine.tape.with(
        [](const TapeDeck& deck) { return deck.blocks.empty() && deck.pulses.empty() && deck.motor == 0; });
    if (loaded) break;
  }
  run.run_frames(300);
  play_a_while(run);
  check_or_print("GOLDEN_TAPE", run, GOLDEN_TAPE);
  (void)take_log_messages();
}

TEST(MachineGolden, CpcRogueFromSnapshot) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  CORVINA_REQUIRE_TESTDATA(snapshot, "media/cpcrogue.sna");
  Result<Machine> built = french_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  GoldenRun run{std::move(built).value()};
  run.run_frames(BOOT_FRAMES);
  ASSERT_TRUE(read_snapshot_file(run.machine, snapshot).ok());
  run.run_frames(200);
  play_a_while(run);
  play_a_while(run);
  run.run_frames(200);
  check_or_print("GOLDEN_SNAPSHOT", run, GOLDEN_SNAPSHOT);
  (void)take_log_messages();
}

}  // namespace
}  // namespace corvina::test
