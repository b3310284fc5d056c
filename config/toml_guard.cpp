#include "config/toml_guard.h"

#include <cstddef>

namespace corvina {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool non_ascii(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

bool triple_quote_at(std::string_view text, size_t pos, char quote) {
  return pos + 3 <= text.size() && text[pos] == quote && text[pos + 1] == quote && text[pos + 2] == quote;
}

bool ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A basic string's escape at `pos` (the backslash). toml++ asks its faulty
// whitespace test about the character after a backslash in a multi-line
// string, and, after a line-ending backslash, about the first character past
// the blanks and line breaks it skips; neither may be non-ASCII. Returns the
// position after the escape (or after the skipped blanks), or npos to refuse.
size_t skip_escape(std::string_view text, size_t pos) {
  ++pos;  // the backslash
  if (pos >= text.size()) return pos;
  if (non_ascii(text[pos])) return std::string_view::npos;
  if (!ascii_blank(text[pos])) return pos + 1;
  while (pos < text.size() && ascii_blank(text[pos])) ++pos;
  if (pos < text.size() && non_ascii(text[pos])) return std::string_view::npos;
  return pos;
}

// Position just past a multi-line string whose body starts at `pos`: the
// closing triple quote and up to two more quotes, which belong to the body;
// npos to refuse the text.
size_t skip_multi_line(std::string_view text, size_t pos, char quote) {
  const bool escapes = quote == '"';
  while (pos < text.size()) {
    if (escapes && text[pos] == '\\') {
      pos = skip_escape(text, pos);
      if (pos == std::string_view::npos) return pos;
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
// end ends it too (toml++ stops with an error there). npos to refuse.
size_t skip_one_line(std::string_view text, size_t pos, char quote) {
  const bool escapes = quote == '"';
  while (pos < text.size() && text[pos] != '\n') {
    if (escapes && text[pos] == '\\') {
      // Only a multi-line string reaches the faulty test here, but an escape
      // of a non-ASCII character is never valid TOML: refused alike.
      if (pos + 1 < text.size() && non_ascii(text[pos + 1])) return std::string_view::npos;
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
      pos = triple_quote_at(text, pos, c) ? skip_multi_line(text, pos + 3, c) : skip_one_line(text, pos + 1, c);
      if (pos == std::string_view::npos) return false;
    } else if (non_ascii(c)) {
      return false;
    } else {
      ++pos;
    }
  }
  return true;
}

}  // namespace corvina
