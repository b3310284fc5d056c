// A pre-scan of configuration text before it reaches toml++.
//
// Debian's toml++ 3.3.0 reaches __builtin_unreachable (undefined behaviour;
// an abort under UBSan) when its Unicode tables are asked about many
// non-ASCII characters (U+00A1 to U+0499 among them) as whitespace or as a
// bare-key letter; later upstream versions fix it. It asks about every
// character outside strings and comments (a bare key "é = 1", or the two
// bytes C5 BC alone), and inside a multi-line basic string about the
// character after a backslash and the first one after a line-ending
// backslash's skipped blanks. No configuration key or value of ours needs a
// non-ASCII character in those places, so text holding one is refused as not
// TOML before toml++ sees it. Anywhere else in strings and comments any UTF-8
// is fine; a byte-order mark at the start is allowed.
#pragma once

#include <string_view>

namespace corvina {

// False when `text` has a byte of 0x80 or above outside a string or a
// comment (a leading UTF-8 byte-order mark excepted), or right after a
// backslash in a basic string, or first after the blanks and line breaks
// that follow a backslash in a multi-line basic string.
bool toml_text_is_safe(std::string_view text);

}  // namespace corvina
