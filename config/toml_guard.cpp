#include "config/toml_guard.h"

#include <cstddef>

namespace corvina {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool non_ascii(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

bool triple_quote_at(std::string_view text, size_t pos, char quote) {
  return pos + 3 <= text.size() && text[pos] == quote && text[pos + 1] == quote && text[pos + 2] == quote;
}

// Position just past a multi-line string whose body starts at `pos`: the
// closing triple quote and up to two more quotes, which belong to the body.
size_t skip_multi_line(std::string_view text, size_t pos, char quote) {
  const bool escapes = quote == '"';
  while (pos < text.size()) {
    if (escapes && text[pos] == '\\') {
      pos += 2;
      continue;
    }
    if (triple_quote_at(text, pos, quote)) {
      pos += 3;
      for (int extra = 0; extra < 2 && pos < text.size() && text[pos] == quote; ++extra) ++pos;
      return pos;
    }
    ++pos;
  }
  return pos;
}

// Position just past a one-line string whose body starts at `pos`; a line
// end ends it too (toml++ stops with an error there).
size_t skip_one_line(std::string_view text, size_t pos, char quote) {
  const bool escapes = quote == '"';
  while (pos < text.size() && text[pos] != '\n') {
    if (escapes && text[pos] == '\\') {
      pos += 2;
      continue;
    }
    if (text[pos] == quote) return pos + 1;
    ++pos;
  }
  return pos;
}

}  // namespace

bool toml_text_is_safe(std::string_view text) {
  size_t pos = text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK ? BYTE_ORDER_MARK.size() : 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '#') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
    } else if (c == '"' || c == '\'') {
      if (triple_quote_at(text, pos, c)) {
        pos = skip_multi_line(text, pos + 3, c);
      } else {
        pos = skip_one_line(text, pos + 1, c);
      }
    } else if (non_ascii(c)) {
      return false;
    } else {
      ++pos;
    }
  }
  return true;
}

}  // namespace corvina
