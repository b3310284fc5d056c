/*
 * Splits text at line feeds and appends each piece to the history as one line.
 */
#include "corvina/app/console_history.h"

namespace corvina {

void append_console_text(ConsoleHistory& history, std::string_view text) {
  // The loop stops once the text is used up. So "a\nb\n" adds "a" and "b", while "\n\n" adds two
  // empty lines.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      history.emplace_back(text);
      return;
    }
    history.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

}  // namespace corvina
