// The native file-open dialog behind a small interface, so the configuration
// window is tested with a fake. The real one is GTK 3's file chooser, started
// on first use; it is modal: the main loop waits while it is open.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace corvina {

struct FileDialogRequest {
  std::string filter_name;  // "Disk image"
  std::string extension;    // "dsk", without the dot; matched in any case
  std::optional<std::filesystem::path> start_folder;
};

class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // The chosen file, or nothing when the user cancelled or the dialog could
  // not be shown (which the dialog logs).
  virtual std::optional<std::filesystem::path> open_file(const FileDialogRequest& request) = 0;
};

// GTK's GtkFileChooserDialog. GTK is initialised at the first open_file
// (without touching the process locale); when that fails, the log gets
// "Can't open the file dialog: {}" and open_file returns nothing, now and
// on later tries.
std::unique_ptr<FileDialog> make_gtk_file_dialog();

// A chosen path as text: its bytes, with every sequence that is not valid
// UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace corvina
