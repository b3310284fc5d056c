// TOML text for single values, written the way config.toml keeps them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvina {

// The shortest decimal text that reads back as the same 32-bit float, always
// positional (never an exponent) and with ".0" when it has no fraction; nan,
// inf and -inf as TOML spells them (a NaN's sign is dropped).
std::string format_toml_float(float value);

// A TOML string holding `text`: the first of basic, literal, multi-line basic
// and multi-line literal that needs no escapes, else an escaped basic string.
// Nothing when `text` is not UTF-8, which TOML cannot hold.
std::optional<std::string> format_toml_string(std::string_view text);

}  // namespace corvina
