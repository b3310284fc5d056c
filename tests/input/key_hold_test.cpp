// Host key changes wait until the firmware's once-a-frame keyboard scan has
// seen the change before: a tap shorter than a frame stays pressed for one,
// a doubled letter is released for one in between, a key after a Shift
// chord waits until the firmware has let Shift go, and whatever arrives
// behind a waiting change keeps its place. Checked on the matrix, then with
// the real firmware typing whole batches of text.
#include "corvina/input/key_hold.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/chips/keyboard.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "support/rom_machine.h"
#include "support/screen_text.h"
#include "support/testdata.h"

namespace corvina {
namespace {

constexpr uint32_t HALF_FRAME = KEY_HOLD_TSTATES / 2;

SDL_KeyboardEvent key(uint32_t type, char letter, uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
  SDL_KeyboardEvent event{};
  event.type = type;
  event.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.repeat = repeat;
  event.keysym.sym = static_cast<SDL_Keycode>(letter);
  // A US host keyboard: the letter keys' scancodes follow the alphabet.
  event.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
  event.keysym.mod = mod;
  return event;
}

SDL_KeyboardEvent down(char letter) { return key(SDL_KEYDOWN, letter); }
SDL_KeyboardEvent up(char letter) { return key(SDL_KEYUP, letter); }

class KeyHold : public ::testing::Test {
 protected:
  bool pressed(char letter) const {
    const MatrixPosition at = HOST_KEY_MATRIX[static_cast<size_t>(letter - 'a')].positions[0];
    return (machine_.psg.keyboard_matrix[at.row] & (1U << at.bit)) == 0;
  }
  // The letters of `letters` that the matrix holds down, in that order.
  std::string down_of(const std::string& letters) const {
    std::string held;
    for (char letter : letters) {
      if (pressed(letter)) held += letter;
    }
    return held;
  }
  void queue(const std::vector<SDL_KeyboardEvent>& events) {
    for (const SDL_KeyboardEvent& event : events) queue_host_key(queue_, machine_, event);
  }
  void run(uint32_t tstates) { advance_host_keys(queue_, machine_, tstates); }

  Machine machine_ = build_machine_from_config(Config{});
  HostKeyQueue queue_;
};

TEST_F(KeyHold, ATapInOneBatchIsHeldForAFrame) {
  queue({down('a'), up('a')});
  EXPECT_TRUE(pressed('a'));
  run(HALF_FRAME);
  EXPECT_TRUE(pressed('a')) << "half a frame is not enough for the scan";
  run(KEY_HOLD_TSTATES - HALF_FRAME - 4);
  EXPECT_TRUE(pressed('a'));
  run(4);
  EXPECT_FALSE(pressed('a')) << "released once held a whole frame";
  EXPECT_TRUE(queue_.waiting.empty());
}

TEST_F(KeyHold, AKeyHeldLongerIsReleasedAtOnce) {
  queue({down('a')});
  run(KEY_HOLD_TSTATES);
  queue({up('a')});
  EXPECT_FALSE(pressed('a'));
}

TEST_F(KeyHold, TypedLettersComeOneFrameAfterAnotherInTheirOrder) {
  // Four taps in one batch (a pasted text, or a late frame's events).
  queue({down('d'), up('d'), down('c'), up('c'), down('b'), up('b'), down('a'), up('a')});
  const std::vector<std::string> frames = {"d", "c", "b", "a", ""};
  for (const std::string& held : frames) {
    SCOPED_TRACE(held);
    EXPECT_EQ(down_of("abcd"), held);
    run(KEY_HOLD_TSTATES);
  }
}

TEST_F(KeyHold, ADoubledLetterIsReleasedForTwoFramesBetweenItsPresses) {
  queue({down('l'), up('l'), down('l'), up('l'), down('o')});
  const std::vector<bool> frames = {true, false, false, true, false};
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(pressed('l'), frames[frame]);
    EXPECT_EQ(pressed('o'), frame == 4) << "the next letter waits behind";
    run(KEY_HOLD_TSTATES);
  }
}

// As typing tools send a capital: Shift and the key down together, Shift and
// the key up together and the next key down at once. The firmware still
// reads Shift as held in the frame after it went up, so the next key waits.
TEST_F(KeyHold, TheKeyAfterAShiftChordWaitsAFrameForShiftToBeLetGo) {
  const uint16_t shift = KMOD_LSHIFT;
  SDL_KeyboardEvent shift_down{};
  shift_down.type = SDL_KEYDOWN;
  shift_down.keysym = {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, shift, 0};
  SDL_KeyboardEvent shift_up = shift_down;
  shift_up.type = SDL_KEYUP;
  shift_up.keysym.mod = KMOD_NONE;
  queue({shift_down, key(SDL_KEYDOWN, 'a', shift)});
  const MatrixPosition cpc_shift = HOST_KEY_MATRIX[47].positions[0];
  const auto shift_pressed = [&] { return (machine_.psg.keyboard_matrix[cpc_shift.row] & (1U << cpc_shift.bit)) == 0; };
  EXPECT_TRUE(shift_pressed());
  EXPECT_TRUE(pressed('a'));
  run(KEY_HOLD_TSTATES);
  queue({shift_up, up('a'), down('b')});
  EXPECT_FALSE(shift_pressed());
  EXPECT_FALSE(pressed('a'));
  EXPECT_FALSE(pressed('b')) << "the firmware would read it with Shift";
  run(KEY_HOLD_TSTATES - 4);
  EXPECT_FALSE(pressed('b'));
  run(4);
  EXPECT_TRUE(pressed('b'));
}

TEST_F(KeyHold, RepeatsKeepTheTimeOfTheFirstPress) {
  queue({down('a')});
  run(HALF_FRAME);
  queue({key(SDL_KEYDOWN, 'a', KMOD_NONE, 1)});
  run(KEY_HOLD_TSTATES - HALF_FRAME);
  queue({up('a')});
  EXPECT_FALSE(pressed('a')) << "held a whole frame since the first press";
}

TEST_F(KeyHold, NothingMovesWhileTheMachineIsStopped) {
  queue({down('a'), up('a'), down('b')});
  for (int frame = 0; frame < 5; ++frame) run(0);
  EXPECT_EQ(down_of("ab"), "a");
  run(KEY_HOLD_TSTATES);
  EXPECT_EQ(down_of("ab"), "b");
}

TEST_F(KeyHold, UnidentifiedKeysAreDropped) {
  SDL_KeyboardEvent unknown = down('a');
  unknown.keysym.scancode = SDL_SCANCODE_UNKNOWN;
  queue({unknown});
  SDL_KeyboardEvent no_symbol = down('b');
  no_symbol.keysym.sym = SDLK_UNKNOWN;
  queue({no_symbol});
  EXPECT_TRUE(queue_.waiting.empty());
  EXPECT_EQ(down_of("ab"), "");
}

// What SDL reports for the key of a French (AZERTY) host keyboard that
// types `c`: the physical key, its keycode, and whether Shift goes with it.
struct FrenchHostKey {
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  bool shift;
};

FrenchHostKey french_host_key(char c) {
  if (c >= 'A' && c <= 'Z') {
    FrenchHostKey letter = french_host_key(static_cast<char>(c - 'A' + 'a'));
    letter.shift = true;
    return letter;
  }
  if (c >= '1' && c <= '9') return {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1')), c, true};
  switch (c) {
    case '0': return {SDL_SCANCODE_0, SDLK_0, true};
    case 'a': return {SDL_SCANCODE_Q, SDLK_a, false};
    case 'z': return {SDL_SCANCODE_W, SDLK_z, false};
    case 'q': return {SDL_SCANCODE_A, SDLK_q, false};
    case 'm': return {SDL_SCANCODE_SEMICOLON, SDLK_m, false};
    case 'w': return {SDL_SCANCODE_Z, SDLK_w, false};
    case ' ': return {SDL_SCANCODE_SPACE, SDLK_SPACE, false};
    case '=': return {SDL_SCANCODE_EQUALS, SDLK_EQUALS, false};
    case ':': return {SDL_SCANCODE_PERIOD, SDLK_COLON, false};
    case ';': return {SDL_SCANCODE_COMMA, SDLK_SEMICOLON, false};
    case ',': return {SDL_SCANCODE_M, SDLK_COMMA, false};
    case '"': return {SDL_SCANCODE_3, SDLK_3, false};
    case '_': return {SDL_SCANCODE_8, SDLK_8, false};
    default: return {static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')), c, false};
  }
}

// The firmware itself at BASIC's prompt: the text's key events, batched as
// the main loop would take them, must all arrive, in order.
class KeyHoldTyping : public ::testing::Test {
 protected:
  void SetUp() override {
    os_ = test::find_testdata("roms/cpc6128fr.rom");
    amsdos_ = test::find_testdata("roms/amsdos.rom");
    if (!os_ || !amsdos_) {
      if (test::running_in_ci()) FAIL() << "test data missing under CI: the ROMs";
      GTEST_SKIP() << "test data not found: the ROMs (set CORVINA_TESTDATA)";
    }
    font_ = test::find_rom_font(test::read_file_bytes(*os_));
    ASSERT_TRUE(font_.has_value());
  }

  void boot_to_ready() {
    Result<Machine> built = test::build_rom_machine(*os_, *amsdos_);
    ASSERT_TRUE(built.ok()) << built.error().message;
    machine_.emplace(std::move(built).value());
    queue_ = HostKeyQueue{};
    for (int frame = 0; frame < 200 && !has_row("Ready"); ++frame) run_frame(*machine_);
    ASSERT_TRUE(has_row("Ready"));
    // The firmware drops keys for a frame or two after printing Ready.
    for (int frame = 0; frame < 10; ++frame) run_frame(*machine_);
  }

  bool has_row(const std::string& wanted) const {
    const std::vector<std::string> rows = test::screen_text(*machine_, *font_);
    return std::find(rows.begin(), rows.end(), wanted) != rows.end();
  }

  // Each character's press and release, `per_batch` characters to each
  // frame's batch of events.
  void type(const std::string& text, size_t per_batch) {
    std::vector<SDL_KeyboardEvent> events;
    for (char c : text) {
      SDL_KeyboardEvent press = down(c);
      if (c == ' ') press.keysym = {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 0};
      SDL_KeyboardEvent release = press;
      release.type = SDL_KEYUP;
      release.state = SDL_RELEASED;
      events.push_back(press);
      events.push_back(release);
    }
    size_t next = 0;
    for (int frame = 0; frame < 100; ++frame) {
      for (size_t i = 0; i < 2 * per_batch && next < events.size(); ++i) {
        queue_host_key(queue_, *machine_, events[next++]);
      }
      advance_host_keys(queue_, *machine_, run_frame(*machine_));
    }
  }

  // As xdotool types on a French host, `frames_per_key` frames a key (one
  // at 40 ms a key): a character's events, Shift included, go down in one
  // batch, and up in the next one, before the next character's.
  void type_as_tool(const std::string& text, int frames_per_key) {
    const auto event = [](uint32_t type, SDL_Scancode scancode, SDL_Keycode keycode, bool shift) {
      SDL_KeyboardEvent e{};
      e.type = type;
      e.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.keysym = {scancode, keycode, static_cast<uint16_t>(shift ? KMOD_LSHIFT : KMOD_NONE), 0};
      return e;
    };
    std::vector<std::vector<SDL_KeyboardEvent>> batches(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
      const FrenchHostKey host = french_host_key(text[i]);
      if (host.shift) batches[i].push_back(event(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true));
      batches[i].push_back(event(SDL_KEYDOWN, host.scancode, host.keycode, host.shift));
      // SDL reports Shift up first, and both without Shift.
      if (host.shift) batches[i + 1].push_back(event(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false));
      batches[i + 1].push_back(event(SDL_KEYUP, host.scancode, host.keycode, false));
    }
    for (const std::vector<SDL_KeyboardEvent>& batch : batches) {
      for (const SDL_KeyboardEvent& e : batch) queue_host_key(queue_, *machine_, e);
      for (int frame = 0; frame < frames_per_key; ++frame) {
        advance_host_keys(queue_, *machine_, run_frame(*machine_));
      }
    }
    for (int frame = 0; frame < 100; ++frame) advance_host_keys(queue_, *machine_, run_frame(*machine_));
  }

  std::optional<std::filesystem::path> os_;
  std::optional<std::filesystem::path> amsdos_;
  std::optional<test::ScreenFont> font_;
  std::optional<Machine> machine_;
  HostKeyQueue queue_;
};

TEST_F(KeyHoldTyping, TextArrivesWholeAndInOrderHoweverItIsBatched) {
  // With a space and doubled letters.
  const std::string text = "hello wall";
  // One character to a frame's events (a quick typist, or xdotool at 25
  // characters a second), two (a late frame), all at once (a paste).
  for (size_t per_batch : {size_t{1}, size_t{2}, text.size()}) {
    SCOPED_TRACE(per_batch);
    boot_to_ready();
    if (HasFatalFailure()) return;
    type(text, per_batch);
    // The cursor block after the text reads as "?".
    EXPECT_TRUE(has_row(text + "?")) << test::screen_text_block(*machine_, *font_);
  }
}

// Shift chords with no time around them, as xdotool, on-screen keyboards
// and remote desktops send them, each followed at once by a key that Shift
// would change; "_" is the French host's 8 key alone, which the CPC types as
// Shift with "-".
TEST_F(KeyHoldTyping, ShiftChordsOfATypingToolTypeWhatTheyShow) {
  for (const char* text : {"FOR I=1 TO 5:PRINT I;", "x_y,8_Z\"a"}) {
    for (const int frames_per_key : {1, 2}) {
      SCOPED_TRACE(testing::Message() << text << ", " << frames_per_key << " frame(s) a key");
      boot_to_ready();
      if (HasFatalFailure()) return;
      type_as_tool(text, frames_per_key);
      EXPECT_TRUE(has_row(std::string(text) + "?")) << test::screen_text_block(*machine_, *font_);
    }
  }
}

}  // namespace
}  // namespace corvina
