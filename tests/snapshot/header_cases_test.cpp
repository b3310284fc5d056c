// How the loader reads odd header values, and what each rejected file gives:
// tables of cases built on the real cpcrogue.sna with single fields changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/media/snapshot.h"
#include "snapshot/snapshot_test_support.h"
#include "support/testdata.h"

namespace corvina {
namespace {

using test::log_count;
using test::log_has;

// Built on the real snapshot's bytes (sna_bytes_) and on rom_machine from RealSnapshotTest.
class SnapshotHeader : public test::RealSnapshotTest {
 protected:
  // The real file with the memory size field set to `kb` and the memory
  // grown (filled with `fill`) or cut to `memory_kb`.
  std::vector<uint8_t> with_memory(uint16_t kb, size_t memory_kb, uint8_t fill) const {
    // The file is resized to the 0x100-byte header plus `memory_kb` KB. The extra bytes are filled
    // with `fill`, or the memory is cut. `kb` is stored little-endian in bytes 0x6B–0x6C. For
    // example, 130 is written as 0x82, 0x00.
    std::vector<uint8_t> file = sna_bytes_;
    file.resize(0x100 + memory_kb * 1024, fill);
    file[0x6B] = static_cast<uint8_t>(kb);
    file[0x6C] = static_cast<uint8_t>(kb >> 8);
    return file;
  }

  // A machine that has run, so that "untouched" means something.
  Machine used_machine() const {
    // Five frames move the machine away from a fresh ROM machine, so comparing fingerprints can
    // show that a rejected load changed nothing.
    Machine machine = rom_machine();
    for (int frame = 0; frame < 5; ++frame) run_frame(machine);
    return machine;
  }
};

// Each case changes one copy of the real file, loads it into a fresh ROM machine, and checks only
// the fields it names.
TEST_F(SnapshotHeader, OddFieldValuesLoadAsTheFormatSays) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    std::function<void(const Machine&)> check;
  };
  const std::vector<Case> cases = {
      {"interrupt mode 3 loads as 0", [](auto& f) { f[0x25] = 3; },
       [](const Machine& m) { EXPECT_EQ(m.cpu.interrupt_mode, 0); }},
      {"interrupt mode 0xFF loads as 0", [](auto& f) { f[0x25] = 0xFF; },
       [](const Machine& m) { EXPECT_EQ(m.cpu.interrupt_mode, 0); }},
      {"interrupt mode 2 kept", [](auto& f) { f[0x25] = 2; },
       [](const Machine& m) { EXPECT_EQ(m.cpu.interrupt_mode, 2); }},
      {"IFF bytes 0x55 load as 1", [](auto& f) { f[0x1B] = 0x55; f[0x1C] = 0x55; },
       [](const Machine& m) {
         EXPECT_TRUE(m.cpu.iff1);
         EXPECT_TRUE(m.cpu.iff2);
       }},
      {"IFF bytes 0 load as 0", [](auto& f) { f[0x1B] = 0; f[0x1C] = 0; },
       [](const Machine& m) {
         EXPECT_FALSE(m.cpu.iff1);
         EXPECT_FALSE(m.cpu.iff2);
       }},
      {"pen 0x1F is the border", [](auto& f) { f[0x2E] = 0x1F; },
       [](const Machine& m) { EXPECT_EQ(m.selected_pen, 16); }},
      {"pen 0x10 is the border", [](auto& f) { f[0x2E] = 0x10; },
       [](const Machine& m) { EXPECT_EQ(m.selected_pen, 16); }},
      {"pen 0x2A is pen 10", [](auto& f) { f[0x2E] = 0x2A; },
       [](const Machine& m) { EXPECT_EQ(m.selected_pen, 10); }},
      {"ink and border bytes keep five bits",
       [](auto& f) { f[0x2F] = 0xFF; f[0x3E] = 0x4B; f[0x3F] = 0x54; },
       [](const Machine& m) {
         EXPECT_EQ(m.inks[0], 0x1F);
         EXPECT_EQ(m.inks[15], 0x0B);
         EXPECT_EQ(m.border, 0x14);
       }},
      {"gate-array bit 4 resets the interrupt counter", [](auto& f) { f[0x40] = 0x1A; },
       [](const Machine& m) {
         EXPECT_EQ(m.screen_mode, 2);
         EXPECT_EQ(m.memory.lower_rom_enabled, 1);
         EXPECT_EQ(m.memory.upper_rom_enabled, 0);
         EXPECT_EQ(m.interrupt_line_counter, 0u);
         EXPECT_EQ(m.interrupt_requested, 0);
         EXPECT_EQ(m.interrupt_cancel, 1);
       }},
      {"RAM configuration keeps three bits", [](auto& f) { f[0x41] = 0xFE; },
       [](const Machine& m) {
         EXPECT_EQ(m.memory.ram_config, 6);
         EXPECT_EQ(m.memory.extra_bank_mapped, 0);
       }},
      {"CRTC selection keeps five bits", [](auto& f) { f[0x42] = 0xFF; },
       [](const Machine& m) { EXPECT_EQ(m.crtc.selected_register, 0x1F); }},
      {"an empty upper ROM slot is selected as asked", [](auto& f) { f[0x55] = 0x80; },
       [](const Machine& m) { EXPECT_EQ(m.memory.upper_rom_select, 0x80); }},
      {"AY registers are masked as the chip keeps them", [](auto& f) { std::fill_n(f.begin() + 0x5B, 16, 0xFF); },
       [](const Machine& m) {
         EXPECT_EQ(m.psg.registers, (std::array<uint8_t, 16>{0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F,
                                                             0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF}));
       }},
      {"AY selection above 15 is kept whole", [](auto& f) { f[0x5A] = 0x20; },
       [](const Machine& m) { EXPECT_EQ(m.psg.selected_register, 0x20); }},
      {"PPI port C bit 4 starts the tape motor", [](auto& f) { f[0x58] = 0x10; },
       [](const Machine& m) {
         EXPECT_EQ(m.ppi.port_c, 0x10);
         EXPECT_EQ(m.tape.with([](const TapeDeck& deck) { return deck.motor; }), 1);
       }},
      {"PPI bit set/reset control, then port C as stored", [](auto& f) { f[0x59] = 0x09; f[0x58] = 0x05; },
       [](const Machine& m) {
         EXPECT_EQ(m.ppi.control, 0x92);  // a bit set/reset is not a mode word
         EXPECT_EQ(m.ppi.port_c, 0x05);
         EXPECT_EQ(m.psg.keyboard_line, 5);
         EXPECT_EQ(m.tape.with([](const TapeDeck& deck) { return deck.motor; }), 0);
       }},
      {"port B is not restored", [](auto& f) { f[0x57] = 0xFF; },
       [](const Machine& m) { EXPECT_EQ(m.ppi.port_b, 0x1E); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = sna_bytes_;
    c.change(file);
    Machine machine = rom_machine();
    const Result<void> loaded = apply_sna(machine, "case.sna", file);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    c.check(machine);
  }
  (void)take_log_messages();
}

// The model line is logged for (version 3, model 0) and (2, 1), but not for (3, 2), (1, 0) or (0,
// 7). In every case, the last log line names the version and 64 KB.
TEST_F(SnapshotHeader, VersionAndModelDecideTheModelLine) {
  struct Case {
    uint8_t version;
    uint8_t model;
    bool model_line;
  };
  const std::vector<Case> cases = {{3, 0, true}, {2, 1, true}, {3, 2, false}, {1, 0, false}, {0, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version} << " model " << int{c.model});
    std::vector<uint8_t> file = sna_bytes_;
    file[0x10] = c.version;
    file[0x6D] = c.model;
    Machine machine = rom_machine();
    (void)take_log_messages();
    ASSERT_TRUE(apply_sna(machine, "m.sna", file).ok());
    const std::vector<std::string> log = take_log_messages();
    const std::string model_line = "Snapshot was taken on CPC model " + std::to_string(c.model) +
                                   " (0=464, 1=664, 2=6128); loading it on the emulated 6128 anyway.";
    EXPECT_EQ(log_has(log, model_line), c.model_line);
    EXPECT_EQ(log.back(), "Snapshot loaded: m.sna (version " + std::to_string(c.version) + ", 64 KB)");
  }
}

// The size field is rounded down to whole 64 KB banks. For example, 130 becomes 2 banks (128 KB),
// and 64 + 0x3F = 127 becomes 1 bank (64 KB). Stored memory beyond that is ignored. The 0xA5 fill
// makes the all-zero check meaningful: any RAM past the loaded size must stay 0, not take the
// file's bytes.
TEST_F(SnapshotHeader, MemorySizeIsCountedInWhole64KBBanks) {
  struct Case {
    const char* name;
    uint16_t kb_field;
    size_t memory_kb;  // stored after the header
    size_t loaded_kb;
  };
  const std::vector<Case> cases = {
      {"64 KB", 64, 64, 64},
      {"130 KB is taken as 128 KB", 130, 128, 128},
      {"128 KB with trailing chunks ignored", 128, 160, 128},
      {"64 KB with low bits set", 64 + 0x3F, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = with_memory(c.kb_field, c.memory_kb, 0xA5);
    Machine machine = rom_machine();
    (void)take_log_messages();
    ASSERT_TRUE(apply_sna(machine, "mem.sna", file).ok());
    EXPECT_EQ(take_log_messages().back(),
              "Snapshot loaded: mem.sna (version 3, " + std::to_string(c.loaded_kb) + " KB)");
    const size_t loaded_bytes = c.loaded_kb * 1024;
    EXPECT_TRUE(std::equal(file.begin() + 0x100, file.begin() + 0x100 + static_cast<long>(loaded_bytes),
                           machine.memory.ram.begin()));
    EXPECT_TRUE(std::all_of(machine.memory.ram.begin() + static_cast<long>(loaded_bytes), machine.memory.ram.end(),
                            [](uint8_t byte) { return byte == 0; }));
  }
}

TEST_F(SnapshotHeader, ExtraRamBanksTakeALargerSnapshot) {
  Machine machine = rom_machine();
  // The configuration copy decides the RAM of the power cycle the load does.
  machine.config.memory.extra_ram_banks = 1;
  // With one extra bank, the power cycle gives 192 KB of RAM, so a 192 KB snapshot loads whole
  // instead of being rejected.
  const std::vector<uint8_t> file = with_memory(192, 192, 0x5A);
  ASSERT_TRUE(apply_sna(machine, "big.sna", file).ok());
  ASSERT_EQ(machine.memory.ram.size(), 192u * 1024);
  EXPECT_TRUE(std::equal(file.begin() + 0x100, file.end(), machine.memory.ram.begin()));
  (void)take_log_messages();
}

// Every rejection is decided before the power cycle: the machine keeps its
// state, its RAM, its counters and its run state, and no power cycle is logged.
TEST_F(SnapshotHeader, RejectedFilesLeaveTheMachineUntouched) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    std::string error;
  };
  // Sizes 0 and 0x3F are both below one bank and are read as compressed snapshots. 0xFFFF rounds
  // down to 1023 banks, which gives the 65472 KB in the message. The 192 KB case uses the default
  // 128 KB machine.
  const std::vector<Case> cases = {
      {"empty", [] { return std::vector<uint8_t>{}; }, "bad.sna is not a .SNA snapshot"},
      {"255 bytes", [&] { return std::vector<uint8_t>(sna_bytes_.begin(), sna_bytes_.begin() + 255); },
       "bad.sna is not a .SNA snapshot"},
      {"wrong signature",
       [&] {
         std::vector<uint8_t> f = sna_bytes_;
         f[7] = 'B';
         return f;
       },
       "bad.sna is not a .SNA snapshot"},
      {"a DSK image",
       [] {
         // The disk image's text is padded to 0x1000 bytes, so it is rejected by its content
         // rather than for being short.
         const std::string dsk = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
         std::vector<uint8_t> f(dsk.begin(), dsk.end());
         f.resize(0x1000);
         return f;
       },
       "bad.sna is not a .SNA snapshot"},
      {"compressed v3 (size 0)", [&] { return with_memory(0, 64, 0); },
       "bad.sna: memory stored in MEM0-MEM8 chunks (compressed v3 snapshot), which this emulator cannot read"},
      {"size below one bank", [&] { return with_memory(0x3F, 64, 0); },
       "bad.sna: memory stored in MEM0-MEM8 chunks (compressed v3 snapshot), which this emulator cannot read"},
      {"header only", [&] { return with_memory(64, 0, 0); },
       "bad.sna: truncated, header announces 64 KB of RAM but only 0 bytes follow it"},
      {"128 KB announced, 64 KB stored", [&] { return with_memory(128, 64, 0); },
       "bad.sna: truncated, header announces 128 KB of RAM but only 65536 bytes follow it"},
      {"largest size announced", [&] { return with_memory(0xFFFF, 64, 0); },
       "bad.sna: truncated, header announces 65472 KB of RAM but only 65536 bytes follow it"},
      {"more RAM than the machine has", [&] { return with_memory(192, 192, 0); },
       "bad.sna: snapshot holds 192 KB of RAM, more than this machine has (128 KB)"},
  };
  // One machine serves every case, and it is compared with the same fingerprint each time, so a
  // change made by any case also shows up in the cases after it.
  Machine machine = used_machine();
  const test::MachineFingerprint before = test::fingerprint(machine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)take_log_messages();
    const std::vector<uint8_t> file = c.file();
    const Result<void> loaded = apply_sna(machine, "bad.sna", file);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message, c.error);
    EXPECT_TRUE(take_log_messages().empty());
    EXPECT_TRUE(test::fingerprint(machine) == before);
  }
}

// File errors carry the system's own text, and a failed read neither logs anything nor changes the
// machine.
TEST_F(SnapshotHeader, FileErrorsCarryTheSystemText) {
  const test::TempDir temp;
  Machine machine = used_machine();
  const test::MachineFingerprint before = test::fingerprint(machine);
  (void)take_log_messages();

  const Result<void> missing = read_snapshot_file(machine, temp.path() / "missing.sna");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "No such file or directory");
  const Result<void> folder = read_snapshot_file(machine, temp.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, "Is a directory");
  EXPECT_TRUE(take_log_messages().empty());
  EXPECT_TRUE(test::fingerprint(machine) == before);

  // Saving into a folder that does not exist creates nothing.
  const Result<void> no_folder = save_snapshot(machine, temp.path() / "none" / "x.sna");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error().message, "No such file or directory");
  // The failed save left no `none` folder behind.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "none"));
  // A folder in the target's place stays as it was, and no temporary file
  // is left beside it.
  std::filesystem::create_directories(temp.path() / "taken.sna" / "inside");
  const Result<void> over_folder = save_snapshot(machine, temp.path() / "taken.sna");
  ASSERT_FALSE(over_folder.ok());
  EXPECT_FALSE(over_folder.error().message.empty());
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "taken.sna" / "inside"));
  // The directory holds only taken.sna, so the failed save left no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(take_log_messages().empty());
}

// A save replaces an older snapshot whole, through a renamed temporary file.
TEST_F(SnapshotHeader, SaveReplacesAnOlderFile) {
  const test::TempDir temp;
  const std::filesystem::path path = temp.path() / "slot.sna";
  {
    // Any old 0xEE bytes left past the new data would make the comparison with serialize_sna's
    // output fail.
    std::vector<uint8_t> old(300'000, 0xEE);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(old.data(), 1, old.size(), file), old.size());
    std::fclose(file);
  }
  Machine machine = used_machine();
  ASSERT_TRUE(save_snapshot(machine, path).ok());
  EXPECT_EQ(test::read_file_bytes(path), serialize_sna(machine));
  // One entry remains, so the temporary file was renamed into place rather than left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), std::filesystem::directory_iterator()),
            1);
  (void)take_log_messages();
}

// A bare name is looked up in the configured snapshot folder.
TEST_F(SnapshotHeader, LoadFindsABareNameInTheSnapshotFolder) {
  const test::TempDir temp;
  std::filesystem::copy_file(sna_path_, temp.path() / "rogue.sna");
  Machine machine = rom_machine();
  // A bare name is resolved against config.file.sna_path. The log names the full path, and the PC
  // shows the real snapshot was loaded.
  machine.config.file.sna_path = temp.path().string();
  (void)take_log_messages();
  ASSERT_TRUE(load_snapshot_file(machine, "rogue.sna").ok());
  EXPECT_EQ(take_log_messages().back(),
            "Snapshot loaded: " + (temp.path() / "rogue.sna").string() + " (version 3, 64 KB)");
  EXPECT_EQ(machine.cpu.main.pc, 0x4A8C);

  const Result<void> absent = load_snapshot_file(machine, "absent.sna");
  ASSERT_FALSE(absent.ok());
  // A bare name that is not in the folder fails with the system's missing-file text.
  EXPECT_EQ(absent.error().message, "No such file or directory");
}

}  // namespace
}  // namespace corvina
