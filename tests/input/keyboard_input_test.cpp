/*
 * Feeds SDL key events through handle_key_event and reads the emulated keyboard matrix in the
 * machine's PSG. KeyRouting holds the main window's id and a keys_withheld flag. A press counts
 * only from the main window and only while keys are not withheld, but a release is applied from
 * any window, and even while keys are withheld. Scancodes that are layout keys go through
 * set_layout_key, so several tests build a second machine with that call directly and compare the
 * matrix and the PSG's key_events.
 */
#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include "core/chips/keyboard.h"
#include "core/chips/psg.h"
#include "core/machine/machine.h"
#include "corvina/input/keyboard_input.h"

namespace corvina {
namespace {

// The test uses 3 as the main window and 5 as another window; only whether an event's windowID
// equals routing.main_window_id is tested.
constexpr uint32_t KEYBOARD_TEST_MAIN_WINDOW = 3;
constexpr uint32_t KEYBOARD_TEST_CONSOLE_WINDOW = 5;

SDL_Event key_event(uint32_t type, SDL_Keycode keycode, SDL_Scancode scancode, uint32_t window,
                    uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.windowID = window;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.sym = keycode;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

// The matrix is active-low: a cleared bit means the key is down.
bool matrix_pressed(const Machine& machine, MatrixPosition position) {
  return (machine.psg.keyboard_matrix[position.row] & (1U << position.bit)) == 0;
}

class KeyRoutingTest : public ::testing::Test {
 protected:
  Machine machine = build_machine_from_config(Config{});
  KeyRouting routing{.main_window_id = KEYBOARD_TEST_MAIN_WINDOW, .keys_withheld = false};
};

TEST_F(KeyRoutingTest, PressFromTheMainWindowAndReleaseFromAnyWindow) {
  const MatrixPosition a = HOST_KEY_MATRIX[0].positions[0];
  // The scancode is Q while the keycode is a, and the press lands on HostKey 0, the a key. For
  // letters the keycode decides, not the physical position.
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_Q, KEYBOARD_TEST_MAIN_WINDOW), routing);
  EXPECT_TRUE(matrix_pressed(machine, a));
  // The console window took the focus before the key came up.
  handle_key_event(machine, key_event(SDL_KEYUP, SDLK_a, SDL_SCANCODE_Q, KEYBOARD_TEST_CONSOLE_WINDOW), routing);
  EXPECT_FALSE(matrix_pressed(machine, a));
}

TEST_F(KeyRoutingTest, PressesFromOtherWindowsOrWhilePanelsTakeTheKeysAreWithheld) {
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_Q, KEYBOARD_TEST_CONSOLE_WINDOW), routing);
  EXPECT_FALSE(matrix_pressed(machine, HOST_KEY_MATRIX[0].positions[0]));

  // Keypad divide is Shift with ":" on the CPC: neither is pressed while the
  // quick command bar is open, and its release still gets through.
  const MatrixPosition colon = HOST_KEY_MATRIX[76].positions[1];
  routing.keys_withheld = true;
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KEYBOARD_TEST_MAIN_WINDOW), routing);
  EXPECT_FALSE(matrix_pressed(machine, colon));
  EXPECT_FALSE(matrix_pressed(machine, CPC_SHIFT));

  routing.keys_withheld = false;
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KEYBOARD_TEST_MAIN_WINDOW), routing);
  EXPECT_TRUE(matrix_pressed(machine, colon));
  EXPECT_TRUE(matrix_pressed(machine, CPC_SHIFT));
  routing.keys_withheld = true;
  // Withholding is switched back on before the release, which must still clear both the colon and
  // Shift.
  handle_key_event(machine, key_event(SDL_KEYUP, SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KEYBOARD_TEST_MAIN_WINDOW), routing);
  EXPECT_FALSE(matrix_pressed(machine, colon));
  EXPECT_FALSE(matrix_pressed(machine, CPC_SHIFT));
}

TEST_F(KeyRoutingTest, RepeatsArePresses) {
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, KEYBOARD_TEST_MAIN_WINDOW), routing);
  // The second event carries repeat = 1 and must keep the key held rather than act as a release.
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, KEYBOARD_TEST_MAIN_WINDOW, KMOD_NONE, 1), routing);
  EXPECT_TRUE(matrix_pressed(machine, HOST_KEY_MATRIX[45].positions[0]));
}

// The key in the digit-8 position of an AZERTY host gives "_" or "!" as its
// keycode, never "8": it is still the layout key, so it reaches the matrix as
// the core's layout-key rule says, not through the keycode map.
TEST_F(KeyRoutingTest, ScancodeEightIsTheLayoutKeyWhateverItsKeycode) {
  for (const SDL_Keycode keycode : {SDLK_UNDERSCORE, SDLK_EXCLAIM, SDLK_8}) {
    SCOPED_TRACE(SDL_GetKeyName(keycode));
    Machine by_layout = build_machine_from_config(Config{});
    // Layout key 5 is what the digit-8 scancode maps to. The fourth argument carries the host
    // Shift state, as the next test feeds it.
    set_layout_key(by_layout.psg, 5, true, false);
    Machine by_event = build_machine_from_config(Config{});
    handle_key_event(by_event, key_event(SDL_KEYDOWN, keycode, SDL_SCANCODE_8, KEYBOARD_TEST_MAIN_WINDOW), routing);
    EXPECT_EQ(by_event.psg.keyboard_matrix, by_layout.psg.keyboard_matrix);
    EXPECT_EQ(by_event.psg.key_events, by_layout.psg.key_events);
    // A freshly built Psg gives the untouched matrix, so this proves the press changed something.
    EXPECT_NE(by_event.psg.keyboard_matrix, Psg{}.keyboard_matrix);  // the key did reach the matrix
  }
}

TEST_F(KeyRoutingTest, HostShiftReachesTheLayoutKeyRule) {
  // Either Shift key must count as Shift.
  for (const uint16_t mod : {KMOD_NONE, KMOD_LSHIFT, KMOD_RSHIFT}) {
    SCOPED_TRACE(mod);
    const bool shift = mod != KMOD_NONE;
    Machine expected = build_machine_from_config(Config{});
    set_layout_key(expected.psg, 0, true, shift);
    Machine actual = build_machine_from_config(Config{});
    // The apostrophe scancode is layout key 0.
    handle_key_event(actual, key_event(SDL_KEYDOWN, SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KEYBOARD_TEST_MAIN_WINDOW, mod), routing);
    EXPECT_EQ(actual.psg.keyboard_matrix, expected.psg.keyboard_matrix);
    EXPECT_EQ(actual.psg.key_events, expected.psg.key_events);
  }
}

TEST_F(KeyRoutingTest, UnidentifiedKeysAreIgnored) {
  const auto before = machine.psg.keyboard_matrix;
  // Scancode 8 is a layout key, yet an unknown keycode still drops the event before the layout
  // rule.
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_UNKNOWN, SDL_SCANCODE_8, KEYBOARD_TEST_MAIN_WINDOW), routing);
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_UNKNOWN, KEYBOARD_TEST_MAIN_WINDOW), routing);
  handle_key_event(machine, key_event(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1, KEYBOARD_TEST_MAIN_WINDOW), routing);
  EXPECT_EQ(machine.psg.keyboard_matrix, before);
  // Dropped keys must also leave no entry in key_events.
  EXPECT_TRUE(machine.psg.key_events.empty());
}

}  // namespace
}  // namespace corvina
