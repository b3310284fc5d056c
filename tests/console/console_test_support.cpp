/*
 * Sends one console line through the machine's command channel the way the main loop does: parse
 * it, send it on a cloned sender, then drain it with run_console_command. console wraps this for
 * commands expected to succeed, and lines_of splits their output.
 */
#include "console_test_support.h"

#include <stdlib.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/check.h"
#include "core/debugger/console_parse.h"

namespace fs = std::filesystem;

namespace corvina::test {

// The command is sent before draining, so run_console_command must find it; the CHECK fails if it
// finds nothing.
ConsoleOutput console_result(Machine& machine, std::string_view line) {
  clone_command_sender(machine).send(parse_console_command(line));
  std::optional<ConsoleOutput> output = run_console_command(machine);
  CHECK(output.has_value());
  return std::move(*output);
}

std::string console(Machine& machine, std::string_view line) {
  ConsoleOutput output = console_result(machine, line);
  // A failing command is reported to gtest as a non-fatal failure and gives an empty string, so
  // the test keeps running.
  if (!output.ok()) {
    ADD_FAILURE() << "\"" << line << "\" failed: " << output.error();
    return std::string();
  }
  return output.value();
}

// A trailing '\n' adds no empty last line, and empty text gives no lines. Inner empty lines are
// kept: "a\n\nb" gives {"a", "", "b"}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace corvina::test
