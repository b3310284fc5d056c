// The file dialog as the program chooses it at start-up: GTK's file chooser,
// unless the environment presets the answer. This is how the end-to-end
// window tests insert media through the configuration window, since a test
// cannot drive GTK's own dialog reliably:
//   CORVINA_FILE_DIALOG_ANSWER  a path that every open_file returns at once,
//                               whatever the request's filter or folder
// An unset or empty variable leaves GTK's dialog in place. The path is not
// checked here: a missing or bad file is reported by the machine when it
// executes the insert command, as for a file chosen by hand.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "corvina/panels/file_dialog.h"

namespace corvina {

// Answers every request with the same path, without showing anything.
class PresetFileDialog : public FileDialog {
 public:
  explicit PresetFileDialog(std::filesystem::path answer) : answer_(std::move(answer)) {}
  std::optional<std::filesystem::path> open_file(const FileDialogRequest& request) override;
  const std::filesystem::path& answer() const { return answer_; }

 private:
  std::filesystem::path answer_;
};

// A PresetFileDialog when `preset_answer` is a non-empty text, else GTK's.
std::unique_ptr<FileDialog> choose_file_dialog(const char* preset_answer);

// choose_file_dialog with the value of CORVINA_FILE_DIALOG_ANSWER.
std::unique_ptr<FileDialog> file_dialog_from_environment();

}  // namespace corvina
