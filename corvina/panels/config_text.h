// Texts the configuration window builds from values: the shortest decimal
// form of slider values sent as commands, the names shown for inserted media,
// and the Help tab's two texts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvina {

// The shortest text that reads back as the same float, without exponent and
// without a trailing ".0": 50 -> "50", 37.5 -> "37.5", 0.125 -> "0.125".
std::string shortest_decimal(float value);

// "(empty)" for a drive whose path is exactly "None" (and for an absent
// tape: pass "None"); else the path's file name (trailing separators
// ignored) when it has one, else the whole path. A bare root or a path
// ending in ".." has no file name.
std::string media_shown_name(std::string_view path);

// `text` when measure(text) is at most `max_width`; otherwise the text
// shortened in the middle with "…": as many whole characters (UTF-8 code
// points) kept from its start and end as fit, the start getting the odd one.
// "…" alone when nothing more fits. For media names that would push their
// row's buttons out of the window.
std::string shorten_middle(std::string_view text, float max_width,
                           const std::function<float(std::string_view)>& measure);

// The Help tab: the function keys (thirteen lines, the keys padded to 15
// columns) and the console's command help without its version line.
std::string_view function_keys_help();
std::string command_help_text();

}  // namespace corvina
