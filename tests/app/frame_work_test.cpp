// The headless steps of a frame: the console history's line rule, the
// emulation slice with the typing, one console command a frame, the log
// drain, the panels' hold on the keyboard, the input lines' hold on their
// typing, and the stepping keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/debugger/console.h"
#include "core/machine/console_command.h"
#include "core/machine/status.h"
#include "core/machine/step.h"
#include "corvina/app/app_state.h"
#include "corvina/app/console_history.h"
#include "corvina/app/debug_keys.h"
#include "corvina/app/event_routing.h"
#include "corvina/app/frame_work.h"
#include "support/rom_machine.h"
#include "support/testdata.h"

namespace corvina {
namespace {

// Builds the state from a default Config with no typing. The false third argument matters: the
// settings test passes true and sees the ROMs reported missing and the configuration panel opened.
AppState blank_state() { return AppState(build_machine_from_config(Config{}), std::nullopt, false); }

TEST(ConsoleHistory, CutsAtLineFeeds) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // Each text is appended after an existing "before" line, so these cases also check that earlier
  // history is kept. A final line feed ends the last line without adding an empty one, "\n" alone
  // adds one empty line, and a carriage return stays in the text.
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\ntwo", {"one", "two"}},
      {"one\n\ntwo\n", {"one", "", "two"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"cr\r\nstays", {"cr\r", "stays"}},
  };
  for (const Case& c : cases) {
    // Tags any failure with the input text, since all the cases share one test.
    SCOPED_TRACE(c.text);
    ConsoleHistory history = {"before"};
    append_console_text(history, c.text);
    std::vector<std::string> expected = {"before"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(history, expected);
  }
}

TEST(AppStateSetUp, TakesItsSettingsFromTheConfiguration) {
  Config config;
  config.display.show_disk_access_indicator = false;
  config.keyboard.default_size_percent = 0.5F;
  AppState state(build_machine_from_config(config), std::nullopt, true);
  EXPECT_FALSE(state.disk_indicator_enabled);
  EXPECT_EQ(state.keyboard_size, 0.5F);
  EXPECT_TRUE(state.config_panel_open);  // the ROMs are missing: the installer is offered
  EXPECT_TRUE(state.roms_missing);
  // The quick-command bar asks for the focus from the start, even though it is closed.
  EXPECT_TRUE(state.quick_command_focus_request);

  // Without those settings the disk indicator is on, the keyboard takes 0.33, and with the ROMs
  // present no panel opens.
  AppState defaults = blank_state();
  EXPECT_TRUE(defaults.disk_indicator_enabled);
  EXPECT_EQ(defaults.keyboard_size, 0.33F);
  EXPECT_FALSE(defaults.config_panel_open);
}

TEST(FrameBufferSetUp, StartsAllBlack) {
  const FrameBuffer frame = new_frame_buffer();
  // 1,440,000 bytes at three bytes per pixel, the layout differing_pixels compares against.
  ASSERT_EQ(frame.pixels.size(), 1'440'000u);
  EXPECT_TRUE(std::all_of(frame.pixels.begin(), frame.pixels.end(), [](uint8_t byte) { return byte == 0; }));
}

TEST(KeyRouting, PanelsHoldKeyPressesExceptTheVirtualKeyboard) {
  AppState state = blank_state();
  // With no panel open, the second argument alone decides; opening the virtual keyboard does not
  // change that, while the quick-command bar or the configuration panel hold every key press.
  EXPECT_TRUE(key_press_reaches_machine(state, true));
  EXPECT_FALSE(key_press_reaches_machine(state, false));
  state.virtual_keyboard_open = true;
  EXPECT_TRUE(key_press_reaches_machine(state, true));
  state.quick_command_open = true;
  EXPECT_FALSE(key_press_reaches_machine(state, true));
  state.quick_command_open = false;
  state.config_panel_open = true;
  EXPECT_FALSE(key_press_reaches_machine(state, true));
}

// What the input lines tell their contexts' event queues: typing is held
// back only while a line that is drawn takes the focus.
TEST(KeyRouting, InputLinesHoldTypingBackOnlyWhileTheyTakeTheFocus) {
  struct Case {
    const char* name;
    bool quick_command_open, quick_focus, config_open, console_shown, console_focus;
    UiInputLine quick, console;
  };
  constexpr UiInputLine READY = UiInputLine::Ready;
  constexpr UiInputLine TAKING = UiInputLine::TakingFocus;
  constexpr UiInputLine CLOSED = UiInputLine::Closed;
  // Reading the table: a bar that is open and still has its focus request takes the focus, one
  // that is open without the request is ready, and a closed bar is closed unless the configuration
  // window is open. The console follows the same rule with shown in place of open.
  const Case cases[] = {
      {"at start: bar closed, console hidden, both asking", false, true, false, false, true, CLOSED, CLOSED},
      {"bar just opened, console just shown", true, true, false, true, true, TAKING, TAKING},
      {"both have the focus", true, false, false, true, false, READY, READY},
      {"configuration window open, bar closed: its fields take typing", false, true, true, false, false, READY,
       CLOSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState state = blank_state();
    state.quick_command_open = c.quick_command_open;
    state.quick_command_focus_request = c.quick_focus;
    state.config_panel_open = c.config_open;
    state.console_window_shown = c.console_shown;
    state.console_focus_request = c.console_focus;
    EXPECT_EQ(quick_command_line(state), c.quick);
    EXPECT_EQ(console_line(state), c.console);
  }
}

TEST(ConsoleCommands, OnePerFrameWithItsOutputInTheHistory) {
  AppState state = blank_state();
  // The three commands wait in the queue; each call below takes only the first one, so the history
  // grows by at most one line per frame.
  state.command_sender.send(ConsoleCommand{"", CommandCode::ListBreakpoints, ""});
  state.command_sender.send(ConsoleCommand{"0x1234", CommandCode::SetBreakpoint, ""});
  state.command_sender.send(ConsoleCommand{"zz", CommandCode::SetBreakpoint, ""});
  run_one_console_command(state);
  // An empty breakpoint list still prints a line, so this is the history's first entry.
  EXPECT_EQ(state.console_history, (ConsoleHistory{"No breakpoints !"}));
  run_one_console_command(state);
  EXPECT_EQ(state.console_history.back(), "New breakpoint at 0x1234");
  // The breakpoint list had been empty before, so the one line of the second command keeps the
  // history at two.
  run_one_console_command(state);  // a malformed argument shows nothing
  EXPECT_EQ(state.console_history.size(), 2u);
  run_one_console_command(state);  // nothing queued
  EXPECT_EQ(state.console_history.size(), 2u);
}

TEST(LogDrain, EveryNewLineGoesIntoTheHistoryInOrder) {
  AppState state = blank_state();
  (void)take_log_messages();
  log_message("first");
  // One message holding a line feed becomes two history lines, cut by the same rule as appended
  // console text.
  log_message("second\nthird");
  drain_log_into_history(state);
  EXPECT_EQ(state.console_history, (ConsoleHistory{"first", "second", "third"}));
  EXPECT_TRUE(take_log_messages().empty());
}

TEST(EmulationSlice, AStoppedMachineRunsNothing) {
  AppState state = blank_state();
  state.machine.running = 0;
  // With running at zero the slice runs no T-states and reports 0.
  EXPECT_EQ(run_emulation_slice(state), 0u);
}

TEST(EmulationSlice, ATypingThatIsDoneIsDropped) {
  CORVINA_REQUIRE_TESTDATA(system_rom, "roms/cpc6128fr.rom");
  CORVINA_REQUIRE_TESTDATA(amsdos_rom, "roms/amsdos.rom");
  Result<Machine> built = test::build_rom_machine(system_rom, amsdos_rom);
  ASSERT_TRUE(built.ok()) << built.error().message;
  // The machine boots with the letter "a" queued for typing; the autotype state is reset once the
  // whole typing is done.
  AppState state(std::move(built).value(), parse_autotype_text("a"), false);
  uint64_t total = 0;
  // 3 s of waiting, then one key down and up: well within 4 s.
  for (int frame = 0; frame < 200 && state.autotype; ++frame) {
    const uint32_t tstates = run_emulation_slice(state);
    EXPECT_GT(tstates, 0u);
    // A slice is never empty while the machine runs and never longer than MAX_CYCLES_PER_FRAME.
    EXPECT_LE(tstates, MAX_CYCLES_PER_FRAME);
    total += tstates;
  }
  EXPECT_FALSE(state.autotype.has_value());
  // The total must cover the wait before the first key and both key phases. The upper bound,
  // 16,000,000 T-states at 250 ns each, is the 4 s of the comment above.
  EXPECT_GE(total, uint64_t{AUTOTYPE_START_TSTATES} + AUTOTYPE_KEY_DOWN_TSTATES + AUTOTYPE_KEY_UP_TSTATES);
  EXPECT_LT(total, 16'000'000u);
}

// With the CRTC programmed to a one-line frame the line number comes back to
// 0 on every scan line; F9 still ends, after the same bound as "l".
TEST(SteppingKeys, NextVideoLineEndsOnAOneLineFrame) {
  AppState state = blank_state();
  Machine& machine = state.machine;
  machine.crtc.registers[4] = 0;  // R4: one character row
  machine.crtc.registers[9] = 0;  // R9: of one scan line
  machine.crtc.registers[5] = 0;  // R5: no adjust lines
  // Lets the machine run long enough under the new register values that the frame being measured
  // is already the short one.
  for (int i = 0; i < 2000; ++i) step_machine(machine);  // settle in the short frame
  (void)take_log_messages();
  const uint64_t before = machine.total_tstates;
  next_video_line_key(machine);
  // F9 may overrun the step limit by up to 24 T-states, but no further.
  EXPECT_LE(machine.total_tstates - before, uint64_t{NEXT_LINE_STEP_LIMIT_TSTATES} + 24);
  const std::vector<std::string> log = take_log_messages();
  // Exactly two lines: the line reached, then the registers.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Stepped to next video line (Line " + std::to_string(machine.video_line) + ").");
  EXPECT_NE(log[1].find("PC"), std::string::npos);
}

TEST(SteppingKeys, NextVideoLineAtABreakpointStopsAtOnce) {
  AppState state = blank_state();
  Machine& machine = state.machine;
  // The breakpoint sits on the very next instruction, so stepping stops before the video line can
  // change.
  machine.breakpoints.insert(machine.cpu.main.pc);
  (void)take_log_messages();
  const uint32_t line = machine.video_line;
  next_video_line_key(machine);
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 3u);  // the breakpoint's own line, ours, the registers
  // The line number reported is the one from before the key, since no step was taken.
  EXPECT_EQ(log[1], "Stepped to next video line (Line " + std::to_string(line) + ").");
  // Meeting the breakpoint also leaves the machine stopped.
  EXPECT_EQ(machine.running, 0);
}

TEST(SteppingKeys, SingleStepRunsOneInstructionWhetherOrNotTheMachineRuns) {
  AppState state = blank_state();
  Machine& machine = state.machine;
  machine.running = 0;
  (void)take_log_messages();
  const uint64_t before = machine.total_tstates;
  // Disassembled before the step, because afterwards the program counter points past this
  // instruction.
  const std::string instruction = disassembly_text(machine, machine.cpu.main.pc);
  single_step_key(machine);
  EXPECT_GT(machine.total_tstates, before);
  const std::vector<std::string> log = take_log_messages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], instruction);
  // The registers are logged as they stand after the step.
  EXPECT_EQ(log[1], format_registers(machine));
}

}  // namespace
}  // namespace corvina
