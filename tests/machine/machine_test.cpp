/*
 * Tests for building the machine, from a config file or a `Config` value, and for power cycling
 * it. Tests that need a config file or ROM files work in a `test::TempHome`. `machine_with_roms`
 * writes a made-up ROM set there and loads it, so that a later `power_cycle` can read its ROMs and
 * leave the machine running. Most tests drain the log with `take_log_messages` before the step
 * under test, so the lines compared afterwards are only the ones that step wrote. The middle tests
 * cover the bus's watched-write record, the exclusive access of the device cells and the ordering
 * of the command channel. The `PowerCycle` tests sort each machine field into what a power cycle
 * keeps and what it returns to its power-on value.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/machine/bus.h"
#include "core/machine/machine.h"
#include "core/machine/roms.h"
#include "machine_test_support.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Non-finite levels, used below to show that NaN and infinity of either sign fall back to the
// defaults.
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// A machine whose ROM paths name a made-up ROM set, so power cycles succeed.
Machine machine_with_roms(const test::TempHome& home, Config config = {}) {
  // Only the ROM paths are replaced; every other field of the caller's config is kept.
  config.rom = test::write_fake_rom_set(home.home() / "roms");
  Machine machine = build_machine_from_config(config);
  // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_TRUE(load_roms(machine).ok());
  return machine;
}

// All four cases must give the same defaults and exactly one log line: a file that parses but
// lacks a usable `[drives]` table counts as invalid, just like an absent or unparsable one.
TEST(MachineBuild, MissingOrInvalidConfigFileGivesDefaultsAndOneLine) {
  struct Case {
    const char* name;
    const char* file_text;  // nullptr: no file
  };
  // The last two cases are valid TOML; one has no `[drives]` table and one gives `drive_b` an
  // integer, not a boolean.
  const Case cases[] = {
      {"no file", nullptr},
      {"not TOML", "this is [not toml"},
      {"drives table missing", "[debugger]\nkeyboard = false\n"},
      {"wrong type", "[drives]\ndrive_b = 1\n[debugger]\nkeyboard = false\n"},
  };
  // Each case gets its own temporary home, so one case's config file can't be seen by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    if (c.file_text) test::write_text_file(home.config_file(), c.file_text);
    take_log_messages();
    const Machine machine = build_machine();
    EXPECT_EQ(take_log_messages(), Lines{"Config file not found or invalid: drive B disabled by default."});
    EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b_enabled; }), 0);
    EXPECT_EQ(machine.mouse.with([](const MouseState& mouse) { return mouse.enabled; }), 0);
    EXPECT_EQ(machine.volume, 0.5F);
    EXPECT_EQ(machine.psg.sound.tape_amplitude, 0.1F);
    EXPECT_EQ(machine.memory.extra_ram_banks, 0u);
    // 0x20000 bytes is 128 KiB, the RAM with zero extra banks.
    EXPECT_EQ(machine.memory.ram.size(), 0x20000u);
    EXPECT_EQ(machine.running, 1);
  }
}

// Out-of-range values are capped, not refused: 60 banks become 56 and a volume of 3.0 becomes 1.0.
// The capping line is logged before the drive B and mouse lines.
TEST(MachineBuild, ConfigFileSwitchesAreAppliedAndLogged) {
  test::TempHome home;
  test::write_text_file(home.config_file(),
                        "[drives]\ndrive_b = true\n[debugger]\nkeyboard = false\n"
                        "[memory]\nextra_ram_banks = 60\n[mouse]\nenabled = true\n"
                        "[audio]\nvolume = 3.0\ntape_amplitude = 0.25\n");
  take_log_messages();
  const Machine machine = build_machine();
  EXPECT_EQ(take_log_messages(),
            (Lines{"Config: memory.extra_ram_banks=60 exceeds the addressable maximum (56), capped.",
                   "Drive B enabled (config.toml)", "Mouse enabled (config.toml)"}));
  EXPECT_EQ(machine.fdc.with([](const Fdc& fdc) { return fdc.drive_b_enabled; }), 1);
  EXPECT_EQ(machine.mouse.with([](const MouseState& mouse) { return mouse.enabled; }), 1);
  EXPECT_EQ(machine.memory.extra_ram_banks, 56u);
  EXPECT_EQ(machine.config.memory.extra_ram_banks, 60u);  // the copy keeps what the file says
  EXPECT_EQ(machine.volume, 1.0F);
  EXPECT_EQ(machine.psg.sound.tape_amplitude, 0.25F);
}

// Levels are clamped to 0-1; a value that is not a finite number counts as
// absent, as a NaN would pass the clamp and reach the sound output.
TEST(MachineBuild, VolumeAndTapeAmplitudeLevels) {
  // The one configured value is applied to both levels. When it is absent or not finite, the
  // defaults are 0.5 for volume and 0.1 for tape amplitude.
  struct Case {
    std::optional<float> configured;
    float volume;
    float tape_amplitude;
  };
  const Case cases[] = {
      {std::nullopt, 0.5F, 0.1F}, {3.0F, 1.0F, 1.0F},   {-1.0F, 0.0F, 0.0F}, {0.25F, 0.25F, 0.25F},
      {0.0F, 0.0F, 0.0F},         {1.0F, 1.0F, 1.0F},   {NAN_F, 0.5F, 0.1F}, {-NAN_F, 0.5F, 0.1F},
      {INF_F, 0.5F, 0.1F},        {-INF_F, 0.5F, 0.1F},
  };
  // For example, 3.0 clamps to 1.0 for both levels and -1.0 to 0.0. NaN, -NaN and both infinities
  // give the defaults 0.5 and 0.1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured ? format("{}", *c.configured) : std::string("absent"));
    Config config;
    config.audio.volume = c.configured;
    config.audio.tape_amplitude = c.configured;
    const Machine machine = build_machine_from_config(config);
    EXPECT_EQ(machine.volume, c.volume);
    EXPECT_EQ(machine.psg.sound.tape_amplitude, c.tape_amplitude);
  }
}

// Building from a `Config` value logs nothing, unlike `build_machine` with a missing file, which
// logs one line.
TEST(MachineBuild, PowerOnState) {
  test::TempHome home;
  take_log_messages();
  const Machine machine = build_machine_from_config(Config{});
  EXPECT_TRUE(take_log_messages().empty());
  // The eighteen CRTC registers hold these values at power-on.
  EXPECT_EQ(machine.crtc.registers,
            (std::array<uint8_t, 18>{63, 40, 46, 142, 38, 0, 25, 30, 0, 7, 0, 0, 48, 0, 0, 0, 0, 0}));
  EXPECT_EQ(machine.crtc.line, 0u);
  EXPECT_EQ(machine.ppi.port_a, 0x00);
  EXPECT_EQ(machine.ppi.port_b, 0x1E);
  EXPECT_EQ(machine.ppi.port_c, 0x00);
  EXPECT_EQ(machine.ppi.control, 0x92);
  EXPECT_EQ(machine.psg.registers, (std::array<uint8_t, 16>{}));
  // Every bit of every keyboard line is set, and no key event is queued.
  for (uint8_t line : machine.psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
  EXPECT_TRUE(machine.psg.key_events.empty());
  for (uint8_t ink : machine.inks) EXPECT_EQ(ink, 13);
  EXPECT_EQ(machine.border, 13);
  EXPECT_EQ(machine.screen_mode, 1);
  EXPECT_EQ(machine.selected_pen, 0);
  // Each per-line record copies the power-on mode, border and inks, so a line drawn before the
  // first change shows them.
  for (const LineAttributes& line : machine.line_attributes) {
    EXPECT_EQ(line.mode, 1);
    EXPECT_EQ(line.border, 13);
    EXPECT_EQ(line.inks, machine.inks);
  }
  for (const auto& bytes : machine.line_bytes) EXPECT_TRUE(bytes.empty());
  machine.fdc.with([](const Fdc& fdc) {
    EXPECT_EQ(fdc.phase, FdcPhase::Command);
    EXPECT_EQ(fdc.format_filler, 0xE5);
    EXPECT_EQ(fdc.drive_a.path, "None");
    EXPECT_FALSE(fdc.drive_a.tracks.has_value());
    EXPECT_EQ(fdc.drive_a.sector_id, 0xC1);
    EXPECT_EQ(fdc.drive_b.path, "None");
  });
  machine.tape.with([](const TapeDeck& deck) {
    EXPECT_EQ(deck.finished, 1);
    EXPECT_FALSE(deck.path.has_value());
  });
  EXPECT_EQ(machine.trace.mode, TraceMode::Off);
  EXPECT_TRUE(machine.trace.records.empty());
  EXPECT_TRUE(machine.breakpoints.empty());
  EXPECT_TRUE(machine.watchpoints.empty());
  EXPECT_EQ(machine.speed_percent, 100.0F);
  EXPECT_EQ(machine.lines_per_frame, 312u);
  EXPECT_EQ(machine.interrupts_per_frame, 6u);
  EXPECT_EQ(machine.running, 1);
  EXPECT_EQ(machine.diag_rom_enabled, 0);
  EXPECT_EQ(machine.cpu.main.pc, 0);
}

// A watched write is recorded only for addresses in `watchpoints`; with the set empty, the first
// write leaves `watch_hit` at its empty value.
TEST(MachineBus, WritesToWatchedAddressesAreRecorded) {
  Machine machine = build_machine_from_config(Config{});
  MachineBus bus{machine};
  bus.write_byte(0x8000, 1);
  EXPECT_EQ(machine.watch_hit, WatchHit{});

  machine.watchpoints = {0x8001, 0x0010};
  bus.write_byte(0x8000, 2);
  EXPECT_EQ(machine.watch_hit, WatchHit{});
  bus.write_word(0x8000, 0x1234);  // the high byte goes to 8001
  // 0x8000 is not watched, so the recorded address is 0x8001, where the word's high byte landed.
  EXPECT_EQ(machine.watch_hit, (WatchHit{1, 0x8001}));
  EXPECT_EQ(bus.read_word(0x8000), 0x1234);

  // Clearing the record makes the next check see only the write that follows.
  machine.watch_hit = {};
  bus.write_byte(0x0010, 0x55);  // under the lower ROM: still a watched write
  EXPECT_EQ(machine.watch_hit, (WatchHit{1, 0x0010}));
  EXPECT_EQ(read_ram_byte(machine, 0x0010), 0x55);
  EXPECT_EQ(bus.read_byte(0x0010), 0x00);  // the (empty) lower ROM
  // Raw RAM reads ignore the ROM overlay, so the three bytes around 0x0010 show the written 0x55
  // between zeros.
  EXPECT_EQ(read_raw_range(machine, 0x000F, 3), (std::vector<uint8_t>{0, 0x55, 0}));
}

// `access()` returns a guard that marks the cell in use until the guard leaves scope. `with` runs
// a callback under the same rule.
TEST(MachineCells, AccessesInTurnWork) {
  Machine machine = build_machine_from_config(Config{});
  {
    auto fdc = machine.fdc.access();
    fdc->motor_on = 1;
    EXPECT_TRUE(machine.fdc.in_use());
    // Other devices stay reachable while one is in use.
    machine.tape.with([](TapeDeck& deck) { deck.motor = 1; });
  }
  // The guard was destroyed at the end of the block, which frees the cell.
  EXPECT_FALSE(machine.fdc.in_use());
  EXPECT_EQ(machine.fdc.with([](Fdc& fdc) { return fdc.motor_on; }), 1);
  EXPECT_EQ(machine.tape.with([](TapeDeck& deck) { return deck.motor; }), 1);
}

TEST(MachineCellsDeathTest, NestedAccessEndsTheProcess) {
  // The threadsafe style re-executes the test binary for each death statement instead of forking
  // the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A `with` nested inside another `with` on the same cell fails a check.
  EXPECT_DEATH(
      {
        Machine machine = build_machine_from_config(Config{});
        machine.fdc.with([&](Fdc&) { machine.fdc.with([](Fdc& inner) { inner.motor_on = 1; }); });
      },
      "check failed");
  // Holding an `access()` guard and then calling `with` through a const view fails the same check,
  // so the const path is covered too.
  EXPECT_DEATH(
      {
        Machine machine = build_machine_from_config(Config{});
        auto mouse = machine.mouse.access();
        const Machine& view = machine;
        view.mouse.with([](const MouseState&) {});
      },
      "check failed");
}

// Four threads each send 500 commands through their own cloned sender. `first_arg` carries a
// per-sender sequence number and `second_arg` the sender's index.
TEST(MachineCommands, SendersNeverBlockAndKeepEachSendersOrder) {
  Machine machine = build_machine_from_config(Config{});
  // The channel starts empty.
  EXPECT_FALSE(machine.command_channel.receiver.try_receive().has_value());
  constexpr int SENDERS = 4;
  constexpr int EACH = 500;
  std::vector<std::thread> threads;
  for (int s = 0; s < SENDERS; ++s) {
    // Each thread captures its own clone by value, so no sender is shared between threads.
    threads.emplace_back([sender = clone_command_sender(machine), s] {
      for (int i = 0; i < EACH; ++i) sender.send(ConsoleCommand{std::to_string(i), CommandCode::Help, std::to_string(s)});
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int> next(SENDERS, 0);
  int received = 0;
  // `try_receive` returns an empty optional once the queue is drained, which ends the loop.
  while (auto command = machine.command_channel.receiver.try_receive()) {
    const int s = std::stoi(command->second_arg);
    // `next[s]++` compares with sender `s`'s expected number, then advances it, so each sender's
    // commands must arrive as 0, 1, 2 and so on, while different senders may interleave.
    EXPECT_EQ(std::stoi(command->first_arg), next[s]++);
    ++received;
  }
  // All 2000 commands arrive, so no send was dropped.
  EXPECT_EQ(received, SENDERS * EACH);
}

TEST(PowerCycle, SuccessLogsThreeLinesInOrder) {
  test::TempHome home;
  Machine machine = machine_with_roms(home);
  take_log_messages();
  power_cycle(machine);
  EXPECT_EQ(take_log_messages(), (Lines{"Power off.", "Power on.", "Power cycle complete."}));
  EXPECT_EQ(machine.running, 1);
  // The fake ROM set fills slot 0 with the OS image and slot 7 with the AMSDOS image.
  EXPECT_EQ(machine.memory.rom_slot_present[0], 1);
  EXPECT_EQ(machine.memory.rom_slot_present[7], 1);
}

TEST(PowerCycle, MissingRomsLeaveTheMachinePausedWithFreshHardware) {
  test::TempHome home;
  Machine machine = machine_with_roms(home);
  // Removing the AMSDOS file makes the power-on half of the cycle fail.
  fs::remove(*machine.config.rom.amsdos);
  // These three fields are markers: the first two must return to power-on values, and
  // `unimplemented_count` must keep its 3.
  machine.crtc.registers[1] = 99;
  machine.cpu.main.pc = 0x1234;
  machine.unimplemented_count = 3;
  take_log_messages();
  power_cycle(machine);
  // "Power off." is followed directly by the failure line, which carries the operating system's
  // text for ENOENT; no "Power on." line follows.
  EXPECT_EQ(take_log_messages(),
            (Lines{"Power off.", "Power cycle failed: Can't read ROM file " + *machine.config.rom.amsdos + ": " +
                                     std::system_category().message(ENOENT)}));
  EXPECT_EQ(machine.running, 0);
  EXPECT_EQ(machine.crtc.registers[1], 40);
  EXPECT_EQ(machine.cpu.main.pc, 0);
  EXPECT_EQ(machine.unimplemented_count, 3u);
  // The OS image was copied before the AMSDOS file failed.
  EXPECT_EQ(machine.memory.rom_slot_present[0], 1);
  EXPECT_EQ(machine.memory.rom_slot_present[7], 0);
  // The byte at 0x0123 matches the fake OS pattern, so the lower ROM was loaded even though the
  // cycle failed.
  EXPECT_EQ(read_byte(machine, 0x0123), test::pattern_bytes(32768, 1)[0x123]);

  // A paused machine stays paused through rebuild failures; the next good
  // power cycle runs it again.
  Result<void> again = rebuild_machine(machine);
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(machine.running, 0);
  // Restoring a 16 KiB AMSDOS file lets the next cycle succeed and set `running` back to 1.
  test::write_bytes(*machine.config.rom.amsdos, test::pattern_bytes(16384, 2));
  power_cycle(machine);
  EXPECT_EQ(machine.running, 1);
}

// What a power cycle keeps and what it returns to the power-on value: each
// row changes one field away from its power-on value, power-cycles, and
// checks whether the change is still there.
TEST(PowerCycle, WhatSurvivesAndWhatResets) {
  // `field` labels the trace, `change` moves one field away from power-on, and `still_changed`
  // reports whether that change is still present.
  struct Case {
    const char* field;
    bool survives;
    std::function<void(Machine&)> change;
    std::function<bool(const Machine&)> still_changed;
  };
  // The cases up to the mouse switch must survive a cycle; the cases from memory onward must be
  // reset.
  const Case cases[] = {
      {"breakpoints", true, [](Machine& m) { m.breakpoints.insert(0x4000); },
       [](const Machine& m) { return m.breakpoints.contains(0x4000); }},
      {"trace", true,
       [](Machine& m) {
         m.trace.mode = TraceMode::Calls;
         m.trace.records.push_back(42);
       },
       [](const Machine& m) { return m.trace.mode == TraceMode::Calls && m.trace.records.size() == 1; }},
      {"config", true, [](Machine& m) { m.config.display.default_zoom = "x2"; },
       [](const Machine& m) { return m.config.display.default_zoom == "x2"; }},
      {"volume", true, [](Machine& m) { m.volume = 0.75F; }, [](const Machine& m) { return m.volume == 0.75F; }},
      {"diag_rom_enabled", true,
       [](Machine& m) {
         m.diag_rom_enabled = 1;
         // `diagnostic_upper` points at the AMSDOS file so the cycle can load slot 15 and still
         // end running, which the `running` assertion below requires.
         m.config.rom.diagnostic_upper = m.config.rom.amsdos;  // any loadable file
       },
       [](const Machine& m) { return m.diag_rom_enabled == 1; }},
      {"speed_percent", true, [](Machine& m) { m.speed_percent = 55.0F; },
       [](const Machine& m) { return m.speed_percent == 55.0F; }},
      {"late_frames", true, [](Machine& m) { m.late_frames = 7; }, [](const Machine& m) { return m.late_frames == 7; }},
      {"lines_per_frame", true, [](Machine& m) { m.lines_per_frame = 314; },
       [](const Machine& m) { return m.lines_per_frame == 314; }},
      {"lines_since_vsync", true, [](Machine& m) { m.lines_since_vsync = 9; },
       [](const Machine& m) { return m.lines_since_vsync == 9; }},
      {"interrupts_per_frame", true, [](Machine& m) { m.interrupts_per_frame = 5; },
       [](const Machine& m) { return m.interrupts_per_frame == 5; }},
      {"interrupts_this_frame", true, [](Machine& m) { m.interrupts_this_frame = 2; },
       [](const Machine& m) { return m.interrupts_this_frame == 2; }},
      {"unimplemented_count", true, [](Machine& m) { m.unimplemented_count = 4; },
       [](const Machine& m) { return m.unimplemented_count == 4; }},
      {"drive B switch", true, [](Machine& m) { m.fdc.with([](Fdc& f) { f.drive_b_enabled = 1; }); },
       [](const Machine& m) { return m.fdc.with([](const Fdc& f) { return f.drive_b_enabled == 1; }); }},
      {"mouse switch", true, [](Machine& m) { m.mouse.with([](MouseState& s) { s.enabled = 1; }); },
       [](const Machine& m) { return m.mouse.with([](const MouseState& s) { return s.enabled == 1; }); }},

      {"memory", false, [](Machine& m) { write_byte(m.memory, 0x8000, 0x5A); },
       [](const Machine& m) { return m.memory.ram[0x8000] == 0x5A; }},
      {"paging", false, [](Machine& m) { memory_select_ram(m.memory, 0x7FFF, 0xC2); },
       [](const Machine& m) { return m.memory.ram_config == 2; }},
      {"psg registers", false, [](Machine& m) { m.psg.registers[7] = 0x38; },
       [](const Machine& m) { return m.psg.registers[7] == 0x38; }},
      {"keyboard matrix", false, [](Machine& m) { m.psg.keyboard_matrix[5] = 0x7F; },
       [](const Machine& m) { return m.psg.keyboard_matrix[5] == 0x7F; }},
      {"key events", false, [](Machine& m) { m.psg.key_events.push_back(KeyEvent{2, 40000, 5, 1}); },
       [](const Machine& m) { return !m.psg.key_events.empty(); }},
      {"tape amplitude", false, [](Machine& m) { m.psg.sound.tape_amplitude = 0.5F; },
       [](const Machine& m) { return m.psg.sound.tape_amplitude == 0.5F; }},
      {"watchpoints", false, [](Machine& m) { m.watchpoints.insert(0x4000); },
       [](const Machine& m) { return !m.watchpoints.empty(); }},
      {"fdc state", false, [](Machine& m) { m.fdc.with([](Fdc& f) { f.rotation_clock = 99; }); },
       [](const Machine& m) { return m.fdc.with([](const Fdc& f) { return f.rotation_clock == 99; }); }},
      {"tape motor", false, [](Machine& m) { m.tape.with([](TapeDeck& d) { d.motor = 1; }); },
       [](const Machine& m) { return m.tape.with([](const TapeDeck& d) { return d.motor == 1; }); }},
      {"mouse movement", false,
       [](Machine& m) {
         m.mouse.with([](MouseState& s) {
           s.dx = 5;
           s.buttons = 1;
         });
       },
       [](const Machine& m) { return m.mouse.with([](const MouseState& s) { return s.dx == 5 || s.buttons == 1; }); }},
      {"watch_hit", false, [](Machine& m) { m.watch_hit = {1, 0x1234}; },
       [](const Machine& m) { return m.watch_hit.hit == 1; }},
      {"interrupt_line_counter", false, [](Machine& m) { m.interrupt_line_counter = 30; },
       [](const Machine& m) { return m.interrupt_line_counter == 30; }},
      {"selected_pen", false, [](Machine& m) { m.selected_pen = 16; }, [](const Machine& m) { return m.selected_pen == 16; }},
      {"inks", false, [](Machine& m) { m.inks[3] = 20; }, [](const Machine& m) { return m.inks[3] == 20; }},
      {"border", false, [](Machine& m) { m.border = 4; }, [](const Machine& m) { return m.border == 4; }},
      {"screen_mode", false, [](Machine& m) { m.screen_mode = 2; }, [](const Machine& m) { return m.screen_mode == 2; }},
      {"vsync_interrupt_delay", false, [](Machine& m) { m.vsync_interrupt_delay = 2; },
       [](const Machine& m) { return m.vsync_interrupt_delay == 2; }},
      {"interrupt_requested", false, [](Machine& m) { m.interrupt_requested = 1; },
       [](const Machine& m) { return m.interrupt_requested == 1; }},
      {"interrupt_cancel", false, [](Machine& m) { m.interrupt_cancel = 1; },
       [](const Machine& m) { return m.interrupt_cancel == 1; }},
      {"crtc", false,
       [](Machine& m) {
         m.crtc.registers[12] = 0xFF;
         m.crtc.line = 100;
       },
       [](const Machine& m) { return m.crtc.registers[12] == 0xFF || m.crtc.line == 100; }},
      {"ppi", false, [](Machine& m) { m.ppi.port_c = 0x10; }, [](const Machine& m) { return m.ppi.port_c == 0x10; }},
      {"line_attributes", false, [](Machine& m) { m.line_attributes[10].mode = 0; },
       [](const Machine& m) { return m.line_attributes[10].mode == 0; }},
      {"line_bytes", false, [](Machine& m) { m.line_bytes[3] = {1, 2}; },
       [](const Machine& m) { return !m.line_bytes[3].empty(); }},
      {"cpu", false,
       [](Machine& m) {
         m.cpu.main.pc = 0x4000;
         m.cpu.iff1 = true;
       },
       [](const Machine& m) { return m.cpu.main.pc == 0x4000 || m.cpu.iff1; }},
      {"total_tstates", false, [](Machine& m) { m.total_tstates = 1000; },
       [](const Machine& m) { return m.total_tstates == 1000; }},
      {"line_accumulator", false, [](Machine& m) { m.line_accumulator = 100; },
       [](const Machine& m) { return m.line_accumulator == 100; }},
      {"video_line", false, [](Machine& m) { m.video_line = 100; }, [](const Machine& m) { return m.video_line == 100; }},
      {"frame_done", false, [](Machine& m) { m.frame_done = 1; }, [](const Machine& m) { return m.frame_done == 1; }},
      {"skip_breakpoint_once", false, [](Machine& m) { m.skip_breakpoint_once = 1; },
       [](const Machine& m) { return m.skip_breakpoint_once == 1; }},
      {"keyboard_test_pending", false, [](Machine& m) { m.keyboard_test_pending = 1; },
       [](const Machine& m) { return m.keyboard_test_pending == 1; }},
  };
  test::TempHome home;
  Config config;
  // The config is built once; each case builds a fresh machine, so the changes of earlier cases
  // don't accumulate.
  config.rom = test::write_fake_rom_set(home.home() / "roms");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Machine machine = build_machine_from_config(config);
    c.change(machine);
    // This confirms the change took effect, so a false result after the cycle means the cycle
    // reset the field rather than the change doing nothing.
    ASSERT_TRUE(c.still_changed(machine));
    power_cycle(machine);
    // A failed cycle also resets hardware, so the cycle must succeed for the survive-or-reset
    // result to mean anything.
    ASSERT_EQ(machine.running, 1);
    EXPECT_EQ(c.still_changed(machine), c.survives);
  }
}

TEST(PowerCycle, LineRecordsShowTheResetGateArray) {
  test::TempHome home;
  Machine machine = machine_with_roms(home);
  machine.screen_mode = 0;
  machine.inks.fill(4);
  machine.border = 20;
  machine.line_attributes.fill(LineAttributes{0, machine.inks, 20});
  power_cycle(machine);
  for (const LineAttributes& line : machine.line_attributes) {
    // Every line record returns to mode 1, the power-on inks and border 13, whatever the lines
    // held before the cycle.
    EXPECT_EQ(line, (LineAttributes{1, POWER_ON_INKS, 13}));
  }
}

// Only the in-memory config copy is edited; the file on disk must stay byte-for-byte as written.
TEST(PowerCycle, RamCommandTakesEffectAtThePowerCycleOnly) {
  test::TempHome home;
  const std::string file_text = "[drives]\ndrive_b = false\n[debugger]\nkeyboard = false\n";
  test::write_text_file(home.config_file(), file_text);
  Machine machine = build_machine();
  machine.config.rom = test::write_fake_rom_set(home.home() / "roms");
  EXPECT_EQ(machine.memory.extra_ram_banks, 0u);

  // The "ram" command edits the copy; until the power cycle the port decoder
  // must keep to the banks that exist.
  machine.config.memory.extra_ram_banks = 8;
  // 0xC0 | (5 << 3) is 0xE8. With no extra banks allocated yet, the decoder leaves
  // `extra_bank_mapped` at 0.
  memory_select_ram(machine.memory, 0x7EFF, 0xC0 | (5 << 3));
  EXPECT_EQ(machine.memory.extra_bank_mapped, 0);

  power_cycle(machine);
  EXPECT_EQ(machine.memory.extra_ram_banks, 8u);
  // 0x20000 + 8 × 0x10000 is 128 KiB of base RAM plus eight 64 KiB banks.
  EXPECT_EQ(machine.memory.ram.size(), 0x20000u + 8 * 0x10000u);
  memory_select_ram(machine.memory, 0x7EFF, 0xC0 | (5 << 3));
  // The same port write now maps an extra bank, because the banks exist after the cycle.
  EXPECT_EQ(machine.memory.extra_bank_mapped, 1);
  EXPECT_EQ(test::read_file_bytes(home.config_file()),
            std::vector<uint8_t>(file_text.begin(), file_text.end()));

  // A later "ram" below the allocation is honoured at the next cycle too.
  machine.config.memory.extra_ram_banks = 60;
  take_log_messages();
  power_cycle(machine);
  EXPECT_EQ(machine.memory.extra_ram_banks, 56u);
  // The capping line is logged between "Power off." and "Power on.", since the cap is applied
  // while the machine is rebuilt.
  EXPECT_EQ(take_log_messages(),
            (Lines{"Power off.", "Config: memory.extra_ram_banks=60 exceeds the addressable maximum (56), capped.",
                   "Power on.", "Power cycle complete."}));
}

// The machine is built with a tape amplitude of 0.8, yet after the power cycle the amplitude is
// the default 0.1, not the configured 0.8.
TEST(PowerCycle, TapeVolumeReturnsToDefault) {
  test::TempHome home;
  Config config;
  config.audio.tape_amplitude = 0.8F;
  Machine machine = machine_with_roms(home, config);
  EXPECT_EQ(machine.psg.sound.tape_amplitude, 0.8F);
  machine.psg.sound.tape_amplitude = 0.5F;  // as "tapevol 50" sets it
  power_cycle(machine);
  EXPECT_EQ(machine.psg.sound.tape_amplitude, 0.1F);
}

// A sender cloned before the cycle still feeds the same receiver afterwards. Both commands arrive
// in send order, then the queue is empty.
TEST(PowerCycle, SendersHandedOutStayValid) {
  test::TempHome home;
  Machine machine = machine_with_roms(home);
  const CommandSender sender = clone_command_sender(machine);
  sender.send(ConsoleCommand{"", CommandCode::Go, ""});
  power_cycle(machine);
  sender.send(ConsoleCommand{"", CommandCode::Pause, ""});
  EXPECT_EQ(machine.command_channel.receiver.try_receive()->code, CommandCode::Go);
  EXPECT_EQ(machine.command_channel.receiver.try_receive()->code, CommandCode::Pause);
  EXPECT_FALSE(machine.command_channel.receiver.try_receive().has_value());
}

// Media are re-inserted from their files; a file that has gone leaves the
// drive or deck empty without a message, and the switches stay.
TEST(PowerCycle, MediaWhoseFilesHaveGoneStayOut) {
  test::TempHome home;
  Machine machine = machine_with_roms(home);
  // Neither this disk file nor the tape file below is ever created.
  const std::string gone = (home.home() / "gone.dsk").string();
  machine.fdc.with([&](Fdc& fdc) {
    fdc.drive_b_enabled = 1;
    for (Drive* drive : {&fdc.drive_a, &fdc.drive_b}) {
      drive->path = gone;
      // A non-empty track list and the `inserted` flag make both drives look loaded before the
      // cycle.
      drive->tracks = std::vector<Track>{Track{}};
      drive->inserted = 1;
    }
  });
  machine.tape.with([&](TapeDeck& deck) {
    deck.path = (home.home() / "gone.cdt").string();
    deck.finished = 0;
  });
  take_log_messages();
  power_cycle(machine);
  // Only the usual three lines appear; the missing files produce no message.
  EXPECT_EQ(take_log_messages(), (Lines{"Power off.", "Power on.", "Power cycle complete."}));
  machine.fdc.with([](const Fdc& fdc) {
    EXPECT_EQ(fdc.drive_b_enabled, 1);
    for (const Drive* drive : {&fdc.drive_a, &fdc.drive_b}) {
      EXPECT_FALSE(drive->tracks.has_value());
      EXPECT_EQ(drive->inserted, 0);
      // The empty drive shows "None", its power-on value.
      EXPECT_EQ(drive->path, "None");
    }
  });
  machine.tape.with([](const TapeDeck& deck) {
    EXPECT_FALSE(deck.path.has_value());
    EXPECT_EQ(deck.finished, 1);
  });
}

// Slot 15 stays empty until `diag_rom_enabled` is set and a cycle runs. After the cycle, selecting
// upper ROM 15 makes 0xC000 read the first byte of the 16 KiB pattern written to the diagnostic
// file.
TEST(PowerCycle, DiagnosticSwitchLoadsSlot15AtTheNextCycle) {
  test::TempHome home;
  Machine machine = machine_with_roms(home);
  EXPECT_EQ(machine.memory.rom_slot_present[15], 0);
  machine.config.rom.diagnostic_upper = (home.home() / "diag.rom").string();
  test::write_bytes(*machine.config.rom.diagnostic_upper, test::pattern_bytes(16384, 15));
  machine.diag_rom_enabled = 1;
  power_cycle(machine);
  EXPECT_EQ(machine.memory.rom_slot_present[15], 1);
  memory_select_upper_rom(machine.memory, 15);
  EXPECT_EQ(read_byte(machine, 0xC000), test::pattern_bytes(16384, 15)[0]);
}

}  // namespace
}  // namespace corvina
