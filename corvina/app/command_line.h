// The command line: four value options, each with a long and a short form,
// and the "--diag" switch. Every option is looked up on its own over the
// whole argument list, so one argument can serve as the value of one option
// and be read as another option too; arguments that match nothing are
// ignored without a message.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvina {

// The value of one option: the first argument that is "--long=value",
// "--long" (the value is the next argument, whatever it looks like),
// "-s=value" or "-s" (likewise) decides; a bare form as the last argument
// gives no value. Exact, case-sensitive comparisons. The list includes the
// program's own path as its first element, which takes part in the scan.
std::optional<std::string> find_option_value(std::span<const std::string> args, std::string_view long_form,
                                             std::string_view short_form);

struct CommandLine {
  bool diag = false;  // some argument is exactly "--diag"
  std::optional<std::string> autocmd;
  std::optional<std::string> disk;
  std::optional<std::string> tape;
  std::optional<std::string> snapshot;
};

CommandLine parse_command_line(std::span<const std::string> args);

}  // namespace corvina
