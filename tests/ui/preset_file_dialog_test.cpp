// The file dialog the program picks at start-up: GTK's, unless
// CORVINA_FILE_DIALOG_ANSWER presets the answer that the window tests rely
// on to insert media through the configuration window.
#include "corvina/panels/preset_file_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/machine/machine.h"
#include "corvina/app/app_state.h"
#include "support/scoped_env.h"

namespace corvina {
namespace {

constexpr const char* VARIABLE = "CORVINA_FILE_DIALOG_ANSWER";

const PresetFileDialog* as_preset(const std::unique_ptr<FileDialog>& dialog) {
  return dynamic_cast<const PresetFileDialog*>(dialog.get());
}

TEST(PresetFileDialog, AnswersEveryRequestWithThePresetPath) {
  PresetFileDialog dialog("/media/games/cpcrogue.dsk");
  const FileDialogRequest requests[] = {
      {"Disk image", "dsk", std::nullopt},
      {"Tape image", "cdt", std::filesystem::path("/elsewhere")},
  };
  for (const FileDialogRequest& request : requests) {
    SCOPED_TRACE(request.filter_name);
    // Asked twice: a preset answer is not used up.
    EXPECT_EQ(dialog.open_file(request), std::filesystem::path("/media/games/cpcrogue.dsk"));
    EXPECT_EQ(dialog.open_file(request), std::filesystem::path("/media/games/cpcrogue.dsk"));
  }
}

struct ChoiceCase {
  const char* variable;  // nullptr: unset
  std::optional<std::string> preset;  // nothing: GTK's dialog
};

TEST(FileDialogChoice, ThePresetAnswerReplacesGtkOnlyWhenTheVariableNamesAPath) {
  const ChoiceCase cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"/tmp/a b/game.DSK", "/tmp/a b/game.DSK"},
      {"relative/tape.cdt", "relative/tape.cdt"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.variable == nullptr ? "(unset)" : c.variable);
    const test::ScopedEnv variable(VARIABLE, c.variable);
    // Both the pure choice and what the environment gives. GTK's dialog is
    // never opened here: it would need a display.
    for (const std::unique_ptr<FileDialog>& dialog : {choose_file_dialog(c.variable), file_dialog_from_environment()}) {
      ASSERT_NE(dialog, nullptr);
      const PresetFileDialog* preset = as_preset(dialog);
      ASSERT_EQ(preset != nullptr, c.preset.has_value());
      if (preset != nullptr) {
        EXPECT_EQ(preset->answer(), std::filesystem::path(*c.preset));
      }
    }
  }
}

// The program makes its dialog where it makes its state: a set variable
// reaches the configuration window's "Insert…" buttons.
TEST(FileDialogChoice, TheProgramStateTakesItsDialogFromTheEnvironment) {
  {
    const test::ScopedEnv variable(VARIABLE, "/media/cpcrogue.dsk");
    const AppState state(build_machine_from_config(Config{}), std::nullopt, false);
    ASSERT_NE(state.file_dialog, nullptr);
    EXPECT_EQ(state.file_dialog->open_file({"Disk image", "dsk", std::nullopt}),
              std::filesystem::path("/media/cpcrogue.dsk"));
  }
  {
    const test::ScopedEnv variable(VARIABLE, nullptr);
    const AppState state(build_machine_from_config(Config{}), std::nullopt, false);
    EXPECT_EQ(as_preset(state.file_dialog), nullptr);
  }
}

}  // namespace
}  // namespace corvina
