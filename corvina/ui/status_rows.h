// How the status window turns the register dump and the hardware report into
// rows: a pure function, so the line rules are tested without drawing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvina {

struct StatusRow {
  std::string text;
  bool activity_dot = false;  // the line ended with "●": drawn red after it
  friend bool operator==(const StatusRow&, const StatusRow&) = default;
};

// Splits at "\n" (a "\r" right before it is dropped; a trailing "\n" makes no
// further row; empty rows stay; an empty text gives no row), turns every tab
// into four spaces, and takes a final "●" off its row as the activity dot.
std::vector<StatusRow> split_status_rows(std::string_view text);

}  // namespace corvina
