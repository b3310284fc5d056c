#include "config/toml_values.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "base/check.h"
#include "base/text_format.h"
#include "base/utf8.h"

namespace corvina {
namespace {

// Rewrites "d.ddde±N" (what to_chars gives for very large or small values)
// as plain digits; the digits themselves are kept, so the value is the same.
std::string expand_exponent(std::string text) {
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string_view sign;
  std::string mantissa = text.substr(0, e);
  if (!mantissa.empty() && mantissa[0] == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits;
  int point = static_cast<int>(mantissa.size());  // digits before the point
  if (const size_t dot = mantissa.find('.'); dot != std::string::npos) {
    point = static_cast<int>(dot);
    digits = mantissa.substr(0, dot) + mantissa.substr(dot + 1);
  } else {
    digits = mantissa;
  }
  point += exponent;
  if (point <= 0) {
    return format("{}0.{}{}", sign, std::string(static_cast<size_t>(-point), '0'), digits);
  }
  if (static_cast<size_t>(point) >= digits.size()) {
    return format("{}{}{}", sign, digits, std::string(static_cast<size_t>(point) - digits.size(), '0'));
  }
  return format("{}{}.{}", sign, digits.substr(0, static_cast<size_t>(point)),
                digits.substr(static_cast<size_t>(point)));
}

// Code points that TOML strings cannot hold unescaped, plus the C1 range,
// which is legal but unreadable; tab and line feed are judged separately.
bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Decodes well-formed UTF-8 (checked by the caller) one code point at a time.
char32_t next_code_point(std::string_view s, size_t& pos) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = b(pos);
  if (lead < 0x80) {
    pos += 1;
    return lead;
  }
  if (lead < 0xE0) {
    const char32_t c = ((lead & 0x1Fu) << 6) | (b(pos + 1) & 0x3Fu);
    pos += 2;
    return c;
  }
  if (lead < 0xF0) {
    const char32_t c = ((lead & 0x0Fu) << 12) | ((b(pos + 1) & 0x3Fu) << 6) | (b(pos + 2) & 0x3Fu);
    pos += 3;
    return c;
  }
  const char32_t c = ((lead & 0x07u) << 18) | ((b(pos + 1) & 0x3Fu) << 12) |
                     ((b(pos + 2) & 0x3Fu) << 6) | (b(pos + 3) & 0x3Fu);
  pos += 4;
  return c;
}

struct TextTraits {
  bool double_quote = false;
  bool single_quote = false;
  bool backslash = false;
  bool tab = false;
  bool line_feed = false;
  bool other_control = false;  // a control other than tab and line feed
  bool three_double_quotes = false;
  bool three_single_quotes = false;
};

TextTraits examine(std::string_view text) {
  TextTraits t;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (c == '"') t.double_quote = true;
    if (c == '\'') t.single_quote = true;
    if (c == '\\') t.backslash = true;
    if (c == '\t') t.tab = true;
    if (c == '\n') t.line_feed = true;
    if (is_control(c) && c != '\t' && c != '\n') t.other_control = true;
  }
  t.three_double_quotes = text.find("\"\"\"") != std::string_view::npos;
  t.three_single_quotes = text.find("'''") != std::string_view::npos;
  return t;
}

// Escaped basic string; a multi-line one keeps its line feeds as they are.
std::string escaped_string(std::string_view text, bool multi_line) {
  std::string out = multi_line ? "\"\"\"\n" : "\"";
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += multi_line ? "\n" : "\\n"; break;
      default:
        if (is_control(c)) {
          out += format("\\u{:04X}", static_cast<uint32_t>(c));
        } else {
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out += multi_line ? "\"\"\"" : "\"";
  return out;
}

}  // namespace

std::string format_toml_float(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  CHECK(error == std::errc{});
  std::string text = expand_exponent(std::string(buffer, end));
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::optional<std::string> format_toml_string(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const TextTraits t = examine(text);
  const bool any_control = t.tab || t.line_feed || t.other_control;
  if (!t.double_quote && !t.backslash && !any_control) {
    return format("\"{}\"", text);
  }
  if (!t.single_quote && !any_control) {
    return format("'{}'", text);
  }
  // Multi-line forms open with a line feed, which TOML drops, so a text that
  // itself starts with a line feed keeps it.
  if (!t.other_control && !t.backslash && !t.three_double_quotes) {
    return format("\"\"\"\n{}\"\"\"", text);
  }
  if (!t.other_control && !t.three_single_quotes) {
    return format("'''\n{}'''", text);
  }
  return escaped_string(text, t.line_feed);
}

}  // namespace corvina
