// The console history: console output and log lines, shown by the console
// window and (its last line) by the quick command bar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvina {

using ConsoleHistory = std::vector<std::string>;

// Cuts `text` at every line feed and appends each piece as one line; a line
// feed at the very end adds no empty line and an empty text adds nothing. A
// carriage return stays part of its line.
void append_console_text(ConsoleHistory& history, std::string_view text);

}  // namespace corvina
