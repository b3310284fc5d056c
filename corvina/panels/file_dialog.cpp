/*
 * Implements the file-open dialog with GTK 3 and turns a chosen path into UTF-8 text.
 * GtkFileDialog starts GTK lazily on the first open_file and keeps the outcome in tried_, ready_
 * and error_, so a failed start is not retried and each later call only logs the stored reason.
 * open_file builds a modal chooser with one case-insensitive filter, runs it, then destroys it and
 * drains GTK's pending events before returning. path_text stands apart from the dialog: it checks
 * a path's native bytes one UTF-8 sequence at a time.
 */
#include "corvina/panels/file_dialog.h"

#include <gtk/gtk.h>

#include <cctype>

#include "base/applog.h"
#include "base/text_format.h"

namespace corvina {
namespace {

// "dsk" -> "*.[dD][sS][kK]": GTK's patterns are case-sensitive.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Each letter becomes a bracket pair holding both of its cases, while digits and other bytes
    // stay literal, so "mp3" gives "*.[mM][pP]3".
    if (std::isalpha(u) != 0) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Lets GTK finish unmapping a dialog; without it the window stays on screen
// until GTK next runs its loop, which may be never.
void drain_gtk_events() {
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

class GtkFileDialog : public FileDialog {
 public:
  std::optional<std::filesystem::path> open_file(const FileDialogRequest& request) override {
    if (!ensure_gtk()) {
      return std::nullopt;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        "Open File", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
        "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, any_case_pattern(request.extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser owns it now
    // An empty start folder is skipped, which leaves GTK to choose its own starting folder.
    if (request.start_folder && !request.start_folder->empty()) {
      gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
    }
    std::optional<std::filesystem::path> chosen;
    // gtk_dialog_run blocks until the dialog gets a response; anything other than Open, including
    // closing the window, leaves chosen empty.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      // The filename comes back as a newly allocated string, freed with g_free once it has been
      // copied; a null return leaves chosen empty.
      if (char* name = gtk_file_chooser_get_filename(chooser)) {
        chosen = std::filesystem::path(name);
        g_free(name);
      }
    }
    // The dialog is destroyed first, so the drain that follows processes the events that unmap it.
    gtk_widget_destroy(dialog);
    drain_gtk_events();
    return chosen;
  }

 private:
  bool ensure_gtk() {
    if (!tried_) {
      tried_ = true;
      // GTK would otherwise switch the C locale, and with it how the
      // configuration's numbers are printed and read.
      gtk_disable_setlocale();
      int argc = 0;
      char** argv = nullptr;
      // gtk_init_check reports a failure through its return value, where gtk_init would end the
      // program.
      ready_ = gtk_init_check(&argc, &argv) != FALSE;
      if (!ready_) {
        error_ = "GTK could not be initialised (no display?)";
      }
    }
    // This check runs on every call, not only the first, so each later try logs the stored reason
    // again.
    if (!ready_) {
      log_message(format("Can't open the file dialog: {}", error_));
    }
    return ready_;
  }

  bool tried_ = false;
  bool ready_ = false;
  std::string error_;
};

}  // namespace

std::unique_ptr<FileDialog> make_gtk_file_dialog() { return std::make_unique<GtkFileDialog>(); }

std::string path_text(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  std::string text;
  text.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    uint32_t min_value = 0;
    // The lead byte fixes the sequence length and the smallest value that length may encode; the
    // bytes 0x80 to 0xC1 and 0xF5 and above leave length at 0, which makes them invalid.
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      min_value = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      min_value = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      min_value = 0x10000;
    }
    // A sequence cut short by the end of the string is invalid.
    bool valid = length > 0 && pos + length <= bytes.size();
    // The mask 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. For example, 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    uint32_t value = length == 1 ? lead : (lead & (0x7F >> length));
    for (size_t i = 1; valid && i < length; ++i) {
      const unsigned char continuation = byte(pos + i);
      valid = (continuation & 0xC0) == 0x80;
      value = (value << 6) | (continuation & 0x3F);
    }
    // No overlong forms, surrogates or values past U+10FFFF.
    valid = valid && value >= min_value && !(value >= 0xD800 && value <= 0xDFFF) &&
            value <= 0x10FFFF;
    if (valid) {
      text.append(bytes, pos, length);
      pos += length;
    } else {
      // Only the lead byte is replaced and scanning resumes at the next byte, so the pair 0xC3
      // 0x41 becomes U+FFFD followed by "A".
      text += "\xEF\xBF\xBD";
      ++pos;
    }
  }
  return text;
}

}  // namespace corvina
