// UTF-8 checks for text that comes from files and file names.
#pragma once

#include <string>
#include <string_view>

namespace corvina {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with each maximal ill-formed subsequence replaced by U+FFFD, the
// usual lossy decoding, so a file name can always be shown as text.
std::string utf8_lossy(std::string_view bytes);

}  // namespace corvina
