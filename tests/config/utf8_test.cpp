/*
 * Checks is_valid_utf8 and utf8_lossy together on a table of byte strings. Valid input must come
 * back unchanged from the lossy decoder, and each invalid case fixes exactly what its bad bytes
 * turn into.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace corvina {
namespace {

// The replacement counts differ by kind. A truncated sequence becomes one replacement, while the
// overlong, surrogate and above-range cases give one replacement per byte: two, three and four
// respectively.
TEST(Utf8, ValidityAndLossyDecoding) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"ASCII", "abc", true, "abc"},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"Latin-1 byte", "caf\xE9", false, "caf\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated at the end", "a\xE2\x82", false, "a\xEF\xBF\xBD"},
      {"truncated before ASCII", "\xE2\x82z", false, "\xEF\xBF\xBDz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
  }
}

}  // namespace
}  // namespace corvina
