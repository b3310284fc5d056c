/*
 * Picks the program's file dialog: a PresetFileDialog answering every request with one fixed path
 * when CORVINA_FILE_DIALOG_ANSWER holds text, otherwise GTK's.
 */
#include "corvina/panels/preset_file_dialog.h"

#include <cstdlib>

namespace corvina {

std::optional<std::filesystem::path> PresetFileDialog::open_file(const FileDialogRequest& /*request*/) {
  return answer_;
}

std::unique_ptr<FileDialog> choose_file_dialog(const char* preset_answer) {
  // getenv gives null for an unset variable; both null and empty text fall through to GTK's
  // dialog.
  if (preset_answer != nullptr && *preset_answer != '\0') {
    return std::make_unique<PresetFileDialog>(preset_answer);
  }
  return make_gtk_file_dialog();
}

std::unique_ptr<FileDialog> file_dialog_from_environment() {
  return choose_file_dialog(std::getenv("CORVINA_FILE_DIALOG_ANSWER"));
}

}  // namespace corvina
