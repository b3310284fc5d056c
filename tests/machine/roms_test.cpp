/*
 * Exercises `load_roms`, which copies ROM image files into a `Memory`'s lower ROM and its 256
 * upper slots of 16 KB each, and `check_rom_files`, which grades a ROM set from its files without
 * loading it, along with how `rom_file_path` resolves names. Each test makes a fresh temporary
 * home, writes or points at image files, and loads them into `new_memory(0)`. It then compares
 * slot contents, the `rom_slot_present` flags and what `read_byte` shows the CPU. The loader works
 * in a fixed order: OS, then BASIC when the OS file is short, then AMSDOS, then the diagnostic
 * ROM. The first failing file stops the load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "base/text_format.h"
#include "core/chips/memory.h"
#include "core/machine/roms.h"
#include "machine_test_support.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

// Every load failure names the file and the system's reason.
std::string not_found_text(const std::string& path) {
  // The expected text is built from the same system category as the loader's error, so it matches
  // on any platform's wording for ENOENT.
  return "Can't read ROM file " + path + ": " + std::system_category().message(ENOENT);
}

// Upper slots sit back to back in `upper_roms`, so slot 7 starts at 7 * 0x4000 = 0x1C000; the
// result is a copy of that 16 KB.
std::vector<uint8_t> slot_bytes(const Memory& memory, uint8_t slot) {
  const auto start = memory.upper_roms.begin() + slot * 0x4000;
  return {start, start + 0x4000};
}

// The caller keeps from + count within `bytes`; the tests clamp count with std::min for short
// images.
std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// `prefix` followed by zeros up to 16 KB: what a short file leaves in a slot.
std::vector<uint8_t> padded(std::vector<uint8_t> prefix) {
  // resize also truncates, so callers only pass prefixes of 16 KB or less.
  prefix.resize(0x4000, 0);
  return prefix;
}

// A 32 KB system image is split in two: its first half becomes the lower ROM and its second half
// (BASIC) goes to slot 0.
TEST(RomImages, RealSystemAndAmsdosRomsLandInTheirSlots) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  test::TempHome home;
  const std::vector<uint8_t> system = test::read_file_bytes(system_rom);
  const std::vector<uint8_t> amsdos = test::read_file_bytes(amsdos_rom);
  ASSERT_EQ(system.size(), 32768u);
  ASSERT_EQ(amsdos.size(), 16384u);

  RomConfig rom;
  rom.system = system_rom.string();
  rom.amsdos = amsdos_rom.string();
  Memory memory = new_memory(0);
  ASSERT_TRUE(load_roms(memory, rom, false).ok());

  EXPECT_EQ(memory.lower_rom, slice(system, 0, 0x4000));
  EXPECT_EQ(slot_bytes(memory, 0), slice(system, 0x4000, 0x4000));
  EXPECT_EQ(slot_bytes(memory, 7), amsdos);
  // Checks all 256 flags, so a stray slot marked present fails the test too.
  for (unsigned slot = 0; slot < 256; ++slot) {
    EXPECT_EQ(memory.rom_slot_present[slot], slot == 0 || slot == 7 ? 1 : 0) << "slot " << slot;
  }
  // The CPU's view: the OS's reset code at 0000 (LD BC,7F89 / OUT (C),C),
  // BASIC at C000, AMSDOS once slot 7 is selected.
  EXPECT_EQ(read_byte(memory, 0x0000), 0x01);
  // LD BC takes its operand low byte first, so 7F89 appears as 89 then 7F.
  EXPECT_EQ(read_byte(memory, 0x0001), 0x89);
  EXPECT_EQ(read_byte(memory, 0x0002), 0x7F);
  EXPECT_EQ(read_byte(memory, 0xC000), system[0x4000]);
  memory_select_upper_rom(memory, 7);
  EXPECT_EQ(read_byte(memory, 0xC000), amsdos[0]);
  EXPECT_EQ(read_byte(memory, 0xC006), amsdos[6]);
  memory_select_upper_rom(memory, 15);  // no diagnostic ROM: BASIC
  EXPECT_EQ(read_byte(memory, 0xC000), system[0x4000]);
  EXPECT_EQ(check_rom_files(rom), ROM_SET_COMPLETE);
}

// The same configured file is loaded with the enable flag off, then on. Only the flag decides
// whether slot 15 is filled and marked present.
TEST(RomImages, DiagnosticRomOnlyWhenEnabled) {
  CORVINA_REQUIRE_TESTDATA(diag_rom, "diag/AmstradDiagUpper.rom");
  test::TempHome home;
  const std::vector<uint8_t> diag = test::read_file_bytes(diag_rom);
  RomConfig rom = test::write_fake_rom_set(home.home() / "roms");
  rom.diagnostic_upper = diag_rom.string();

  Memory off = new_memory(0);
  ASSERT_TRUE(load_roms(off, rom, false).ok());
  EXPECT_EQ(off.rom_slot_present[15], 0);
  EXPECT_EQ(slot_bytes(off, 15), std::vector<uint8_t>(0x4000, 0));

  Memory on = new_memory(0);
  ASSERT_TRUE(load_roms(on, rom, true).ok());
  EXPECT_EQ(on.rom_slot_present[15], 1);
  EXPECT_EQ(slot_bytes(on, 15), padded(slice(diag, 0, std::min<size_t>(diag.size(), 0x4000))));
  memory_select_upper_rom(on, 15);
  EXPECT_EQ(read_byte(on, 0xC000), diag[0]);
  // The presence check reports the diagnostic ROM even though it ignores the enable flag that
  // `load_roms` takes.
  EXPECT_EQ(check_rom_files(rom), ROM_SET_WITH_DIAGNOSTIC);
}

// With every path unset, both `rom_file_path` and the loader fall back to the default file names
// inside the ROM directory.
TEST(RomImages, DefaultNamesInTheRomDirectory) {
  test::TempHome home;
  test::write_bytes(home.rom_dir() / "OS6128-AZERTY.rom", test::pattern_bytes(32768, 3));
  test::write_bytes(home.rom_dir() / "AMSDOS.ROM", test::pattern_bytes(16384, 4));
  EXPECT_EQ(rom_file_path(std::nullopt, DEFAULT_OS_ROM), home.rom_dir() / "OS6128-AZERTY.rom");

  Memory memory = new_memory(0);
  ASSERT_TRUE(load_roms(memory, RomConfig{}, false).ok());
  // Only the first 16 KB of the 32 KB OS pattern is expected here, so `pattern_bytes` must depend
  // only on the index and seed, not on the length.
  EXPECT_EQ(memory.lower_rom, test::pattern_bytes(16384, 3));
  EXPECT_EQ(slot_bytes(memory, 7), test::pattern_bytes(16384, 4));
  EXPECT_EQ(check_rom_files(RomConfig{}), ROM_SET_COMPLETE);

  // The diagnostic ROM is looked for under its default name too.
  EXPECT_FALSE(load_roms(memory, RomConfig{}, true).ok());
  test::write_bytes(home.rom_dir() / "AmstradDiagUpper.rom", test::pattern_bytes(16384, 5));
  EXPECT_EQ(check_rom_files(RomConfig{}), ROM_SET_WITH_DIAGNOSTIC);
  // Reloads into the same memory that the earlier loads filled.
  ASSERT_TRUE(load_roms(memory, RomConfig{}, true).ok());
  EXPECT_EQ(slot_bytes(memory, 15), test::pattern_bytes(16384, 5));
}

// A leading tilde is replaced with the test's home directory. A relative path is returned as
// written, not joined to the ROM directory.
TEST(RomImages, ConfiguredPathsExpandTheTilde) {
  test::TempHome home;
  test::write_bytes(home.home() / "my roms" / "os.bin", test::pattern_bytes(32768, 6));
  // At 100 bytes, AMSDOS fills only the start of slot 7.
  test::write_bytes(home.home() / "amsdos.bin", test::pattern_bytes(100, 7));
  RomConfig rom;
  rom.system = "~/my roms/os.bin";
  rom.amsdos = "~/amsdos.bin";
  EXPECT_EQ(rom_file_path(rom.system, DEFAULT_OS_ROM), home.home() / "my roms" / "os.bin");
  EXPECT_EQ(rom_file_path(std::string("relative.rom"), DEFAULT_OS_ROM), fs::path("relative.rom"));

  Memory memory = new_memory(0);
  ASSERT_TRUE(load_roms(memory, rom, false).ok());
  EXPECT_EQ(memory.lower_rom, slice(test::pattern_bytes(32768, 6), 0, 0x4000));
  // An 8 KB-style short AMSDOS: its bytes first, zeros after.
  EXPECT_EQ(slot_bytes(memory, 7), padded(test::pattern_bytes(100, 7)));
}

// How the OS file's size decides where its bytes go, and whether the BASIC
// file is read at all. Every size is safe: nothing is read beyond a file.
TEST(RomImages, OsFileSizeDecidesWhereBasicComesFrom) {
  // One row per OS size: whether a BASIC file is written, its size, and whether the load is
  // expected to succeed.
  struct Case {
    size_t os_size;
    bool basic_file;
    size_t basic_size;
    bool loads;
  };
  // Below 32768 bytes the OS supplies only the lower ROM and BASIC is read from its own file; for
  // example {16385, true, 20000} gives lower = os[0, 16384) and slot 0 = basic[0, 16384). Even an
  // empty BASIC file loads, leaving slot 0 zeroed but present. At 32768 bytes and above, no BASIC
  // file is needed.
  const Case cases[] = {
      {0, true, 16384, true},       {1, true, 16384, true},     {100, true, 5, true},
      {16383, true, 16384, true},   {16384, true, 16384, true}, {16384, true, 0, true},
      {16385, true, 20000, true},   {32767, true, 16384, true}, {32768, false, 0, true},
      {32769, false, 0, true},      {49152, false, 0, true},    {16384, false, 0, false},
      {32767, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format("OS {} bytes, BASIC file {} of {} bytes", c.os_size, c.basic_file, c.basic_size));
    test::TempHome home;
    const std::vector<uint8_t> os = test::pattern_bytes(c.os_size, 8);
    const std::vector<uint8_t> basic = test::pattern_bytes(c.basic_size, 9);
    RomConfig rom;
    rom.system = (home.home() / "os.rom").string();
    rom.basic = (home.home() / "basic.rom").string();
    rom.amsdos = (home.home() / "amsdos.rom").string();
    test::write_bytes(*rom.system, os);
    if (c.basic_file) test::write_bytes(*rom.basic, basic);
    test::write_bytes(*rom.amsdos, test::pattern_bytes(16384, 10));

    Memory memory = new_memory(0);
    Result<void> loaded = load_roms(memory, rom, false);
    ASSERT_EQ(loaded.ok(), c.loads);
    EXPECT_EQ(check_rom_files(rom), c.loads ? ROM_SET_COMPLETE : ROM_SET_MISSING);
    // The lower ROM is compared even for failing cases, because it is copied before the BASIC file
    // is opened.
    EXPECT_EQ(memory.lower_rom, padded(slice(os, 0, std::min<size_t>(c.os_size, 0x4000))));
    if (!c.loads) {
      // When the load fails, the message names the BASIC path, not the OS.
      EXPECT_EQ(loaded.error().message, not_found_text(*rom.basic));
      EXPECT_EQ(memory.rom_slot_present[0], 0);
      EXPECT_EQ(memory.rom_slot_present[7], 0);
      continue;
    }
    EXPECT_EQ(memory.rom_slot_present[0], 1);
    if (c.os_size >= 32768) {
      EXPECT_EQ(slot_bytes(memory, 0), slice(os, 0x4000, 0x4000));  // bytes past 32 KB ignored
    } else {
      EXPECT_EQ(slot_bytes(memory, 0), padded(slice(basic, 0, std::min<size_t>(c.basic_size, 0x4000))));
    }
  }
}

// A failing file stops the load at once; what was copied before stays and
// is what the CPU sees.
TEST(RomImages, MissingFileIsNamedAndWhatWasCopiedStays) {
  // Which files exist, whether the diagnostic ROM is enabled, and what the memory should hold
  // afterwards.
  struct Case {
    const char* name;
    bool os;
    bool amsdos;
    bool diag_file;
    bool diag_enabled;
    bool lower_loaded;
    bool slot0;
    bool slot7;
  };
  // Rows follow the load order, so each one shows what the earlier, successful steps left behind.
  const Case cases[] = {
      {"no OS", false, true, true, true, false, false, false},
      {"no AMSDOS", true, false, true, true, true, true, false},
      {"no diagnostic ROM, enabled", true, true, false, true, true, true, true},
      {"no diagnostic ROM, not enabled", true, true, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    const RomConfig written = test::write_fake_rom_set(home.home());
    RomConfig rom = written;
    rom.diagnostic_upper = (home.home() / "diag.rom").string();
    // The path points into a subdirectory that was never created, so opening it fails with ENOENT.
    if (!c.os) rom.system = (home.home() / "gone" / "os.rom").string();
    if (!c.amsdos) fs::remove(*rom.amsdos);
    if (c.diag_file) test::write_bytes(*rom.diagnostic_upper, test::pattern_bytes(16384, 12));

    Memory memory = new_memory(0);
    Result<void> loaded = load_roms(memory, rom, c.diag_enabled);
    // A missing diagnostic file only matters when that ROM is enabled.
    const bool should_load = c.os && c.amsdos && (c.diag_file || !c.diag_enabled);
    ASSERT_EQ(loaded.ok(), should_load);
    if (!should_load) {
      // The expected culprit is the first missing file in load order, matching where the loader
      // stops.
      const std::string failing = !c.os ? *rom.system : !c.amsdos ? *rom.amsdos : *rom.diagnostic_upper;
      EXPECT_EQ(loaded.error().message, not_found_text(failing));
    }
    EXPECT_EQ(memory.rom_slot_present[0], c.slot0 ? 1 : 0);
    EXPECT_EQ(memory.rom_slot_present[7], c.slot7 ? 1 : 0);
    // In every row either the diagnostic file is absent or an earlier file fails, so slot 15 is
    // never filled.
    EXPECT_EQ(memory.rom_slot_present[15], 0);
    // This test assumes the fake set's OS image is `pattern_bytes(32768, 1)`.
    const std::vector<uint8_t> os = test::pattern_bytes(32768, 1);
    // Address 0x0123 reads the lower ROM, which stays zero (from `new_memory`) when the OS never
    // loaded.
    EXPECT_EQ(read_byte(memory, 0x0123), c.lower_loaded ? os[0x123] : 0);
    // Address 0xC123 reads BASIC at os[0x4000 + 0x123]; with slot 0 absent, the expected value is
    // 0xFF.
    EXPECT_EQ(read_byte(memory, 0xC123), c.slot0 ? os[0x4123] : 0xFF);
  }
}

TEST(RomImages, UnreadableFilesAreNamedWithTheirSystemError) {
  test::TempHome home;
  RomConfig rom = test::write_fake_rom_set(home.home());
  rom.amsdos = home.home().string();  // a directory
  Memory memory = new_memory(0);
  Result<void> loaded = load_roms(memory, rom, false);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message, "Can't read ROM file " + *rom.amsdos + ": " + std::system_category().message(EISDIR));
  // The OS loaded before AMSDOS failed, so slot 0 is still marked present.
  EXPECT_EQ(memory.rom_slot_present[0], 1);
}

// A ROM path naming an endless device reads only what the ROM can hold.
TEST(RomImages, EndlessFileIsReadOnlyAsFarAsNeeded) {
  if (!fs::exists("/dev/zero")) CORVINA_SKIP_UNLESS_CI("no /dev/zero");
  test::TempHome home;
  RomConfig rom = test::write_fake_rom_set(home.home());
  // Reading /dev/zero never reaches end of file. The loader must stop after the 32 KB OS and the
  // 16 KB AMSDOS rather than read on forever.
  rom.system = "/dev/zero";
  rom.amsdos = "/dev/zero";
  Memory memory = new_memory(0);
  ASSERT_TRUE(load_roms(memory, rom, false).ok());
  EXPECT_EQ(memory.rom_slot_present[0], 1);
  EXPECT_EQ(read_byte(memory, 0xC000), 0);
  // Not a file the ROM set can count on.
  EXPECT_EQ(check_rom_files(rom), ROM_SET_MISSING);
}

// The presence check looks at metadata only; anything it cannot load whole
// (missing, a directory, a device) counts as missing.
TEST(RomImages, PresenceCheckByFileKind) {
  // Missing creates nothing at the path; Directory puts a directory where a file is expected.
  enum Kind { Missing, File16K, File32K, Directory };
  struct Case {
    const char* name;
    Kind os;
    Kind basic;
    Kind amsdos;
    Kind diag;
    uint8_t expected;
  };
  const Case cases[] = {
      {"complete 32 KB set", File32K, Missing, File16K, Missing, ROM_SET_COMPLETE},
      {"complete with diagnostic ROM", File32K, Missing, File16K, File16K, ROM_SET_WITH_DIAGNOSTIC},
      {"16 KB OS with BASIC", File16K, File16K, File16K, Missing, ROM_SET_COMPLETE},
      {"16 KB OS without BASIC", File16K, Missing, File16K, Missing, ROM_SET_MISSING},
      {"16 KB OS, BASIC a directory", File16K, Directory, File16K, Missing, ROM_SET_MISSING},
      {"no OS", Missing, File16K, File16K, File16K, ROM_SET_MISSING},
      {"OS a directory", Directory, File16K, File16K, Missing, ROM_SET_MISSING},
      {"no AMSDOS", File32K, File16K, Missing, File16K, ROM_SET_MISSING},
      {"AMSDOS a directory", File32K, Missing, Directory, Missing, ROM_SET_MISSING},
      {"diagnostic ROM a directory", File32K, Missing, File16K, Directory, ROM_SET_COMPLETE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    RomConfig rom;
    rom.system = (home.home() / "os").string();
    rom.basic = (home.home() / "basic").string();
    rom.amsdos = (home.home() / "amsdos").string();
    rom.diagnostic_upper = (home.home() / "diag").string();
    auto make = [](const std::string& path, Kind kind) {
      if (kind == File16K) test::write_bytes(path, test::pattern_bytes(16384, 1));
      if (kind == File32K) test::write_bytes(path, test::pattern_bytes(32768, 1));
      if (kind == Directory) fs::create_directories(path);
    };
    make(*rom.system, c.os);
    make(*rom.basic, c.basic);
    make(*rom.amsdos, c.amsdos);
    make(*rom.diagnostic_upper, c.diag);
    EXPECT_EQ(check_rom_files(rom), c.expected);
    // The check agrees with the loader on the required files.
    Memory memory = new_memory(0);
    // The load runs with the diagnostic ROM disabled, which is why a diagnostic directory still
    // gives a successful load.
    EXPECT_EQ(load_roms(memory, rom, false).ok(), c.expected != ROM_SET_MISSING);
  }
}

}  // namespace
}  // namespace corvina
