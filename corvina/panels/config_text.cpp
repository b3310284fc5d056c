/*
 * Builds text for the configuration window: the shortest decimal for a float, the shown name of a
 * medium's path, labels shortened in the middle to fit a width measured by the caller, and the two
 * help texts. The console's help text loses its first line and its surrounding blank lines.
 */
#include "corvina/panels/config_text.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/debugger/console.h"
#include "corvina/panels/file_dialog.h"

namespace corvina {

std::string shortest_decimal(float value) {
  char buffer[64];
  // Fixed notation without a precision is the shortest round-trip form.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // A failed conversion shows "0"; 0.25f gives "0.25".
  if (result.ec != std::errc()) {
    return "0";
  }
  return std::string(buffer, result.ptr);
}

std::string media_shown_name(std::string_view path) {
  if (path == "None") {
    return "(empty)";
  }
  std::string_view trimmed = path;
  // Trailing slashes are dropped so "disks/" shows as "disks"; a lone "/" is kept.
  while (trimmed.size() > 1 && trimmed.back() == '/') {
    trimmed.remove_suffix(1);
  }
  const std::filesystem::path name = std::filesystem::path(trimmed).filename();
  // Names such as "..", "." or the root fall back to the whole path.
  if (name.empty() || name == ".." || name == "." || name == "/") {
    return path_text(std::filesystem::path(path));
  }
  return path_text(name);
}

std::string shorten_middle(std::string_view text, float max_width,
                           const std::function<float(std::string_view)>& measure) {
  if (measure(text) <= max_width) return std::string(text);
  // Offsets of the code points' first bytes: a cut never splits one.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a code point.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  const auto shortened = [&](size_t kept) {
    // The head takes the odd code point: keeping 5 puts 3 before the marker and 2 after.
    const size_t head = (kept + 1) / 2;
    const size_t tail = kept / 2;
    const size_t head_end = head < starts.size() ? starts[head] : text.size();
    const size_t tail_start = tail == 0 ? text.size() : starts[starts.size() - tail];
    return std::string(text.substr(0, head_end)) + "\xE2\x80\xA6" + std::string(text.substr(tail_start));
  };
  // The widest that fits, by bisection: a longer cut is never narrower.
  size_t fits = 0;
  // shortened(fits) is returned even when keeping 0 code points, the marker alone, is still wider
  // than max_width. The full count is already known to be too wide from the first measure. With 10
  // code points the search tries 5, then 2 or 7, and so on.
  size_t too_wide = starts.size();
  while (too_wide - fits > 1) {
    const size_t middle = fits + (too_wide - fits) / 2;
    if (measure(shortened(middle)) <= max_width) {
      fits = middle;
    } else {
      too_wide = middle;
    }
  }
  return shortened(fits);
}

std::string_view function_keys_help() {
  return "F1 / F2 / F3   Window size x1 / x2 / x3\n"
         "F4             Toggle fullscreen\n"
         "F5             Toggle the CRT shader (RGB phosphor mask, scanlines)\n"
         "F6             Toggle this configuration panel\n"
         "F7             Toggle the virtual keyboard (clickable, overlaid on the\n"
         "               emulator window)\n"
         "F8             Step to next Z80 instruction\n"
         "F9             Step to next video line\n"
         "F10            Toggle the quick command bar (one input line, overlaid\n"
         "               on the emulator window)\n"
         "F11            Toggle the full console window (scrollable history,\n"
         "               same commands as the quick command bar)\n"
         "F12            Toggle the machine status window";
}

std::string command_help_text() {
  std::string text = console_help_text();
  const size_t version_end = text.find('\n');
  // This drops the first line of the console text; a text with no newline is emptied.
  text.erase(0, version_end == std::string::npos ? text.size() : version_end + 1);
  const size_t first = text.find_first_not_of(" \t\r\n");
  text.erase(0, first == std::string::npos ? text.size() : first);
  // Trailing line ends are removed so the help area ends on its last line of text.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

}  // namespace corvina
