/*
 * Checks how split_status_rows turns status text into rows: one row per line, and a trailing feed
 * adds none. A CR is dropped only before an LF, and each tab becomes four spaces. A dot at a
 * line's end is removed and recorded in the row's flag. The second test covers the text the status
 * view builds by joining two reports.
 */
#include "corvina/ui/status_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvina {
namespace {

using Rows = std::vector<StatusRow>;

TEST(StatusRows, LineRulesTable) {
  // The marker whose presence at a line's end the row flag records; the test uses it only as
  // bytes.
  const std::string dot = "\xE2\x97\x8F";
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  };
  // Each row pairs its text with whether a dot was taken off its end. Tabs expand before the dot
  // check, so a dot followed by a tab stays.
  const Case cases[] = {
      {"empty text gives no row", "", {}},
      {"one line without a feed", "PC", {{"PC", false}}},
      {"trailing feed adds no row", "a\nb\n", {{"a", false}, {"b", false}}},
      {"a lone feed is one empty row", "\n", {{"", false}}},
      {"empty rows stay", "a\n\n\nb", {{"a", false}, {"", false}, {"", false}, {"b", false}}},
      {"CR before LF dropped", "a\r\nb\r\n", {{"a", false}, {"b", false}}},
      {"CR elsewhere kept", "a\rb\r", {{"a\rb\r", false}}},
      {"tab is four spaces whatever its column", "\tx\tyz\t", {{"    x    yz    ", false}}},
      {"dot at the end", "  Disk access        : " + dot,
       {{"  Disk access        : ", true}}},
      {"dot at the end before CRLF", "busy " + dot + "\r\nidle", {{"busy ", true}, {"idle", false}}},
      {"dot elsewhere unchanged", dot + " start", {{dot + " start", false}}},
      {"only the last dot comes off", dot + dot, {{dot, true}}},
      {"a dot followed by a tab is not at the end", dot + "\t", {{dot + "    ", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_status_rows(c.text), c.rows);
  }
}

TEST(StatusRows, DumpEndingWithAFeedGivesOneEmptyRowBeforeTheReport) {
  // The status view joins the two texts with "\n"; the dump ends with its own.
  const Rows rows = split_status_rows(std::string("=== REGISTERS & STATUS ===\n") + "\n" +
                                      "=== CPC HARDWARE STATUS ===\n");
  // Joining "A\n", "\n" and "B\n" gives A, an empty row and B. The last feed adds nothing, so
  // there are three rows.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].text, "");
  EXPECT_EQ(rows[2].text, "=== CPC HARDWARE STATUS ===");
}

}  // namespace
}  // namespace corvina
