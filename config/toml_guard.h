// A pre-scan of configuration text before it reaches toml++.
//
// Debian's toml++ 3.3.0 reaches __builtin_unreachable (undefined behaviour;
// an abort under UBSan) when its Unicode tables are asked about many
// non-ASCII characters (U+00A1 to U+0499 among them) as whitespace or as a
// bare-key letter; later upstream versions fix it. It asks about every
// character of keys, of bare values (numbers, booleans, dates: it scans up
// to the next blank, ']', '}', ',' or '#') and between the parts of a line,
// and inside a multi-line basic string about the character after a backslash
// and the first one after a line-ending backslash's skipped blanks. No
// configuration key or value of ours needs a non-ASCII character there, so
// text holding one is refused as not TOML before toml++ sees it. Inside
// strings (but for those escapes) and comments any UTF-8 is fine; a
// byte-order mark at the start is allowed.
#pragma once

#include <string_view>

namespace corvina {

// False when `text` has a byte of 0x80 or above outside a string or a
// comment (a leading UTF-8 byte-order mark excepted), right after a backslash
// in a basic string, or first after the blanks and line breaks that follow a
// backslash in a multi-line basic string. Past any part of the text that the
// check does not recognise as TOML, every byte must be ASCII.
bool toml_text_is_safe(std::string_view text);

}  // namespace corvina
