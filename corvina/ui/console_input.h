// The debugger console's one-line input, used in two places: the console
// window's bottom row and the quick command bar at the bottom of the main
// window (F10). Both append what is typed to the one console history and send
// it to the machine as a ConsoleCommand; the machine's answer reaches the
// history through the main loop.
//
// A line is submitted only in the pass in which Enter makes the field give up
// keyboard focus; losing focus any other way (a click elsewhere, Tab) keeps
// the text. A blank line sends nothing. Either way the field asks for focus
// again, so the next command can be typed at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/machine/command_channel.h"

namespace corvina {

struct ConsoleInput {
  std::string text;            // what is being typed
  bool focus_requested = true;  // passes focus the field until it has the focus
};

// What a submitted line does, without any drawing: takes the text out of the
// field; unless it is blank (Unicode white space only), appends "> {text}"
// with the text untrimmed to the history and sends
// parse_console_command(text); then asks for focus again.
void submit_console_line(ConsoleInput& input, std::vector<std::string>& history,
                         const CommandSender& sender);

// True when `text` holds nothing but Unicode white space (or is empty).
bool is_blank_line(std::string_view text);

// The input row: ">" and a field as wide as the row allows, monospace, with
// the hint "command (h for help)" (console window) or "quick command — F11
// for the full console" (quick command bar).
void draw_console_input(ConsoleInput& input, std::vector<std::string>& history,
                        const CommandSender& sender);
void draw_quick_command_input(ConsoleInput& input, std::vector<std::string>& history,
                              const CommandSender& sender);

// The console window's bottom row (draw_console_input as one row).
void draw_console_window_ui(ConsoleInput& input, std::vector<std::string>& history,
                            const CommandSender& sender);

// The quick command bar's content, drawn inside its panel: the style scaled
// by `scale`, the history's last line in RGB(180, 180, 190) when there is
// one, then the input row.
void draw_quick_command_bar(float scale, std::vector<std::string>& history, ConsoleInput& input,
                            const CommandSender& sender);

}  // namespace corvina
