// A pre-scan of configuration text before it reaches toml++.
//
// Debian's toml++ 3.3.0 reaches __builtin_unreachable (undefined behaviour;
// an abort under UBSan) on a non-ASCII character outside a string, such as
// a bare key "é = 1" or the two bytes C5 BC alone; later upstream versions
// fix it. No configuration key or value of ours needs such a character
// outside quotes, so text holding one is refused as not TOML before toml++
// sees it. Strings and comments may hold any UTF-8; a byte-order mark at the
// start is allowed.
#pragma once

#include <string_view>

namespace corvina {

// False when `text` has a byte of 0x80 or above outside a string or a
// comment (a leading UTF-8 byte-order mark excepted).
bool toml_text_is_safe(std::string_view text);

}  // namespace corvina
