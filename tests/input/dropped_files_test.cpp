/*
 * Tests the drag-and-drop path, where a file dropped on the main window is loaded into the machine
 * according to its name's extension: a disk goes into drive A and a tape goes into the deck. The
 * handler returns the text to show on screen and logs it. Each test pushes a real SDL_DROPFILE
 * event through SDL's queue and polls it back into handle_drop_event. It then checks the returned
 * text, the log drained by take_log_messages, and the path held by the drive or the tape deck.
 * Unrecognized names and unreadable files still produce screen text, and the log repeats it after
 * the prefix "Drag-and-drop load failed: ".
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/applog.h"
#include "core/machine/machine.h"
#include "corvina/input/dropped_files.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

// The window ID handed to the handler as the main window; a drop carrying any other ID is expected
// to produce nothing.
constexpr uint32_t DROP_TEST_MAIN_WINDOW = 7;

class DroppedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the event subsystem is started, because the tests need SDL's queue and no window.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Drains messages left by earlier code, so each test's log checks see only its own messages.
    take_log_messages();
  }
  void TearDown() override { SDL_Quit(); }

  // Pushes a drop through SDL's own queue and hands what comes out to the
  // handler, as the main loop does.
  std::optional<std::string> drop(const std::string& path, uint32_t window = DROP_TEST_MAIN_WINDOW) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.windowID = window;
    // The name is allocated with SDL's allocator, as SDL does for the file names in real drop
    // events.
    event.drop.file = SDL_strdup(path.c_str());
    EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    std::optional<std::string> screen;
    SDL_Event taken;
    // Drains the whole queue and keeps the last text the handler returned.
    while (SDL_PollEvent(&taken)) {
      if (auto text = handle_drop_event(machine, taken, DROP_TEST_MAIN_WINDOW)) screen = text;
    }
    return screen;
  }

  std::string drive_a_path() {
    return machine.fdc.with([](const Fdc& fdc) { return fdc.drive_a.path; });
  }

  test::TempDir dir;
  // Built from a default Config, so the only media in the drives are the ones the tests load.
  Machine machine = build_machine_from_config(Config{});
};

TEST_F(DroppedFileTest, UpperCaseDiskIsInsertedIntoDriveA) {
  CORVINA_REQUIRE_TESTDATA(disk, "media/empty.dsk");
  const fs::path copy = dir.path() / "X.DSK";
  fs::copy_file(disk, copy);
  const std::string expected = "Disk inserted: " + copy.string();
  EXPECT_EQ(drop(copy.string()), expected);
  EXPECT_EQ(drive_a_path(), copy.string());
  const auto log = take_log_messages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), expected);
}

TEST_F(DroppedFileTest, TapeIsInserted) {
  CORVINA_REQUIRE_TESTDATA(tape, "media/cpcrogue.cdt");
  const fs::path copy = dir.path() / "game.Cdt";
  fs::copy_file(tape, copy);
  EXPECT_EQ(drop(copy.string()), "Tape inserted: " + copy.string());
  EXPECT_EQ(machine.tape.with([](const TapeDeck& deck) { return deck.path; }), copy.string());
}

TEST_F(DroppedFileTest, UnrecognizedNamesAreReportedNotLoaded) {
  // Rejected names include an empty path, a bare partial extension and a recognised extension
  // followed by another one. The empty name is passed as is rather than joined to the temporary
  // directory.
  for (const std::string name : {"notes.txt", "abc", "", ".ds", "disk.dsk.bak"}) {
    SCOPED_TRACE(name);
    take_log_messages();
    const std::string path = name.empty() ? name : (dir.path() / name).string();
    const std::string failure = "Unrecognized file type: " + path;
    EXPECT_EQ(drop(path), failure);
    EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Drag-and-drop load failed: " + failure});
  }
  // Called directly, the loader returns the same failure text, and the log prefix is left to the
  // event handler.
  EXPECT_EQ(load_dropped_file(machine, "abc"), "Unrecognized file type: abc");
}

TEST_F(DroppedFileTest, AFailedLoadShowsTheOperationsErrorAlone) {
  const fs::path broken = dir.path() / "broken.dsk";
  { std::ofstream(broken) << "not a disk"; }
  const auto screen = drop(broken.string());
  ASSERT_TRUE(screen);
  // The screen shows the loader's own error, and the "Drag-and-drop" prefix appears only in the
  // log.
  EXPECT_EQ(screen->find("Drag-and-drop"), std::string::npos);
  EXPECT_EQ(take_log_messages(), std::vector<std::string>{"Drag-and-drop load failed: " + *screen});
  // A file that fails to load must not be left as drive A's path.
  EXPECT_NE(drive_a_path(), broken.string());
}

TEST_F(DroppedFileTest, DropsOnOtherWindowsAreIgnored) {
  EXPECT_EQ(drop((dir.path() / "x.txt").string(), DROP_TEST_MAIN_WINDOW + 1), std::nullopt);
  EXPECT_TRUE(take_log_messages().empty());
}

}  // namespace
}  // namespace corvina
