/*
 * Reads the four value options and the "--diag" switch from the argument list, each option by its
 * own scan from the first argument.
 */
#include "corvina/app/command_line.h"

#include <algorithm>

namespace corvina {
namespace {

// The rest of `arg` after "form=", when `arg` starts with it.
std::optional<std::string> joined_value(std::string_view arg, std::string_view form) {
  // The length test keeps `arg[form.size()]` in bounds. "--disk=a.dsk" gives "a.dsk", "--disk="
  // gives an empty string, and "--diskx" gives nothing because the character after the form is not
  // '='.
  if (arg.size() <= form.size() || !arg.starts_with(form) || arg[form.size()] != '=') return std::nullopt;
  return std::string(arg.substr(form.size() + 1));
}

}  // namespace

std::optional<std::string> find_option_value(std::span<const std::string> args, std::string_view long_form,
                                             std::string_view short_form) {
  // The first argument that matches either form wins, with the long form tried before the short
  // one on each argument. With {"prog", "-d", "x.dsk", "--disk=y.dsk"} the result is "x.dsk".
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_next = i + 1 < args.size();
    if (auto value = joined_value(arg, long_form)) return value;
    if (arg == long_form) return has_next ? std::optional<std::string>(args[i + 1]) : std::nullopt;
    if (auto value = joined_value(arg, short_form)) return value;
    if (arg == short_form) return has_next ? std::optional<std::string>(args[i + 1]) : std::nullopt;
  }
  return std::nullopt;
}

CommandLine parse_command_line(std::span<const std::string> args) {
  CommandLine line;
  // Matched anywhere in the list, even where the argument is another option's value.
  line.diag = std::ranges::any_of(args, [](const std::string& arg) { return arg == "--diag"; });
  line.autocmd = find_option_value(args, "--autocmd", "-a");
  line.disk = find_option_value(args, "--disk", "-d");
  line.tape = find_option_value(args, "--tape", "-t");
  line.snapshot = find_option_value(args, "--snapshot", "-s");
  return line;
}

}  // namespace corvina
