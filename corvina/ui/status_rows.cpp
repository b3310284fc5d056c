/*
 * Splits status text into rows at line feeds. Each line is passed through make_row, which expands
 * tabs and strips a trailing activity dot into a flag.
 */
#include "corvina/ui/status_rows.h"

namespace corvina {
namespace {

constexpr std::string_view kActivityDot = "\xE2\x97\x8F";  // "●" U+25CF

StatusRow make_row(std::string_view line) {
  StatusRow row;
  row.text.reserve(line.size());
  for (char c : line) {
    if (c == '\t') {
      row.text.append(4, ' ');
    } else {
      row.text.push_back(c);
    }
  }
  // The dot is recognised only at the very end of a row; a "●" anywhere else stays as text.
  if (row.text.ends_with(kActivityDot)) {
    row.text.resize(row.text.size() - kActivityDot.size());
    row.activity_dot = true;
  }
  return row;
}

}  // namespace

std::vector<StatusRow> split_status_rows(std::string_view text) {
  std::vector<StatusRow> rows;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    // A "\r" is dropped only before a "\n", so "a\r\nb" gives "a" and "b", but a last line without
    // a feed keeps its "\r".
    if (feed != std::string_view::npos && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    rows.push_back(make_row(line));
    // After a trailing "\n" the rest is empty, so the loop ends without adding a blank row.
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
  }
  return rows;
}

}  // namespace corvina
