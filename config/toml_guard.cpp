#include "config/toml_guard.h"

#include <cstddef>

namespace corvina {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool non_ascii(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }
bool blank(char c) { return c == ' ' || c == '\t'; }
bool bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
// Where toml++ ends a bare value (a number, boolean or date) it scans ahead.
bool value_terminator(char c) {
  return blank(c) || c == '\r' || c == '\n' || c == ']' || c == '}' || c == ',' || c == '#';
}

// Walks the text the way toml++ reads it, as far as the shapes a
// configuration file uses go: tables, dotted keys, strings, bare values,
// arrays, inline tables and comments. Where it meets anything else it stops
// understanding, and the rest of the text must then be plain ASCII: toml++
// may read such text in ways this walk does not follow.
class Walk {
 public:
  explicit Walk(std::string_view text) : t_(text) {}

  bool safe() {
    if (t_.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) p_ = BYTE_ORDER_MARK.size();
    while (!at_end()) {
      skip_blanks();
      if (line_break() || at_end()) continue;
      if (peek() == '#') {
        skip_comment();
        continue;
      }
      if (peek() == '[') {  // [table] or [[array of tables]]
        ++p_;
        if (peek() == '[') ++p_;
        const Step header = key(']');
        if (header != Step::Ok) return header == Step::Unsafe ? false : rest_is_ascii();
        ++p_;
        if (peek() == ']') ++p_;
      } else {
        const Step pair = key_value('=');
        if (pair != Step::Ok) return pair == Step::Unsafe ? false : rest_is_ascii();
      }
      if (!line_end()) return rest_is_ascii();
    }
    return true;
  }

 private:
  enum class Step { Ok, Lost, Unsafe };  // understood; not understood; refuse

  bool at_end() const { return p_ >= t_.size(); }
  char peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }
  bool triple(char quote) const {
    return p_ + 3 <= t_.size() && t_[p_] == quote && t_[p_ + 1] == quote && t_[p_ + 2] == quote;
  }

  void skip_blanks() {
    while (!at_end() && blank(peek())) ++p_;
  }
  bool line_break() {
    if (peek() == '\n') {
      ++p_;
      return true;
    }
    if (peek() == '\r' && p_ + 1 < t_.size() && t_[p_ + 1] == '\n') {
      p_ += 2;
      return true;
    }
    return false;
  }
  // Comments may hold any UTF-8: toml++ checks them only for control
  // characters and surrogates.
  void skip_comment() {
    while (!at_end() && peek() != '\n') ++p_;
  }
  // Blanks, line breaks and comments between the parts of an array or an
  // inline table.
  void skip_gap() {
    for (;;) {
      skip_blanks();
      if (line_break()) continue;
      if (peek() == '#') {
        skip_comment();
        continue;
      }
      return;
    }
  }
  bool line_end() {
    skip_blanks();
    if (peek() == '#') skip_comment();
    return at_end() || line_break();
  }
  bool rest_is_ascii() const {
    for (size_t i = p_; i < t_.size(); ++i) {
      if (non_ascii(t_[i])) return false;
    }
    return true;
  }

  // A basic string's escape at the backslash. toml++ asks its faulty
  // whitespace test about the character after a backslash in a multi-line
  // string, and, after a line-ending backslash, about the first character
  // past the blanks and line breaks it skips: neither may be non-ASCII. (An
  // escaped non-ASCII character is invalid in a one-line string too.)
  Step escape() {
    ++p_;
    if (at_end()) return Step::Ok;
    if (non_ascii(peek())) return Step::Unsafe;
    if (!blank(peek()) && peek() != '\r' && peek() != '\n') {
      ++p_;
      return Step::Ok;
    }
    while (!at_end() && (blank(peek()) || peek() == '\r' || peek() == '\n')) ++p_;
    return non_ascii(peek()) ? Step::Unsafe : Step::Ok;
  }

  // A string at its opening quote; any UTF-8 inside, but see escape().
  Step string() {
    const char quote = peek();
    const bool escapes = quote == '"';
    if (triple(quote)) {
      p_ += 3;
      while (!at_end()) {
        if (escapes && peek() == '\\') {
          if (escape() == Step::Unsafe) return Step::Unsafe;
          continue;
        }
        if (triple(quote)) {
          p_ += 3;
          // Up to two more quotes belong to the string.
          for (int extra = 0; extra < 2 && peek() == quote; ++extra) ++p_;
          return Step::Ok;
        }
        ++p_;
      }
      return Step::Ok;
    }
    ++p_;
    while (!at_end() && peek() != '\n') {
      if (escapes && peek() == '\\') {
        if (escape() == Step::Unsafe) return Step::Unsafe;
        continue;
      }
      if (peek() == quote) {
        ++p_;
        return Step::Ok;
      }
      ++p_;
    }
    return Step::Lost;  // toml++ stops with an error at the line end
  }

  // Dotted key segments, bare or quoted, up to `end` (left unread).
  Step key(char end) {
    for (;;) {
      skip_blanks();
      if (peek() == '"' || peek() == '\'') {
        const Step segment = string();
        if (segment != Step::Ok) return segment;
      } else if (bare_key_char(peek())) {
        while (bare_key_char(peek())) ++p_;
      } else {
        return Step::Lost;
      }
      skip_blanks();
      if (peek() == '.') {
        ++p_;
        continue;
      }
      return peek() == end ? Step::Ok : Step::Lost;
    }
  }

  // key = value, the '=' and the value read.
  Step key_value(char equals) {
    const Step name = key(equals);
    if (name != Step::Ok) return name;
    ++p_;
    return value();
  }

  Step value() {
    skip_blanks();
    const char c = peek();
    if (c == '"' || c == '\'') return string();
    if (c == '[') return array();
    if (c == '{') return inline_table();
    if (at_end() || value_terminator(c)) return Step::Lost;
    // toml++ looks at every character up to the terminator.
    while (!at_end() && !value_terminator(peek())) {
      if (non_ascii(peek())) return Step::Unsafe;
      ++p_;
    }
    return Step::Ok;
  }

  Step array() {
    ++p_;
    for (;;) {
      skip_gap();
      if (peek() == ']') {
        ++p_;
        return Step::Ok;
      }
      const Step element = value();
      if (element != Step::Ok) return element;
      skip_gap();
      if (peek() == ',') {
        ++p_;
        continue;
      }
      if (peek() == ']') {
        ++p_;
        return Step::Ok;
      }
      return Step::Lost;
    }
  }

  Step inline_table() {
    ++p_;
    for (;;) {
      skip_gap();
      if (peek() == '}') {
        ++p_;
        return Step::Ok;
      }
      const Step pair = key_value('=');
      if (pair != Step::Ok) return pair;
      skip_gap();
      if (peek() == ',') {
        ++p_;
        continue;
      }
      if (peek() == '}') {
        ++p_;
        return Step::Ok;
      }
      return Step::Lost;
    }
  }

  std::string_view t_;
  size_t p_ = 0;
};

}  // namespace

bool toml_text_is_safe(std::string_view text) { return Walk(text).safe(); }

}  // namespace corvina
