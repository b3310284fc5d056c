/*
 * Checks the text helpers behind the configuration panel: shortest float text, the name shown for
 * a drive's media, shortening a label from its middle, replacing invalid UTF-8 in paths, and the
 * two help texts. Each helper is a plain function called directly, with no window drawn.
 */
#include "corvina/panels/config_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "corvina/panels/file_dialog.h"

namespace corvina {
namespace {

TEST(ConfigText, ShortestDecimalHasNoExponentNorTrailingZero) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {50.0f, "50"},   {37.5f, "37.5"}, {0.5f, "0.5"},     {1.0f, "1"},      {0.125f, "0.125"},
      {0.0f, "0"},     {100.0f, "100"}, {0.1f, "0.1"},     {1e-5f, "0.00001"}, {60.000004f, "60.000004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shortest_decimal(c.value), c.text);
    // The text must also read back to the very same float, so it cannot drop a digit the value
    // needs; 60.000004f keeps all its digits for this reason.
    EXPECT_EQ(std::stof(shortest_decimal(c.value)), c.value);
  }
}

// Only "None" with that exact case means an empty drive; "none" is shown as given. A trailing
// slash shows the last folder, and a path ending in ".." is shown whole.
TEST(ConfigText, MediaShownName) {
  struct Case {
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"None", "(empty)"},
      {"/home/u/disks/game.dsk", "game.dsk"},
      {"game.dsk", "game.dsk"},
      {"/home/u/disks/", "disks"},
      {"/", "/"},
      {"/home/u/..", "/home/u/.."},
      {"none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(media_shown_name(c.path), c.shown);
  }
}

TEST(ConfigText, ShortenMiddleKeepsBothEndsAndWholeCharacters) {
  // One unit per character (UTF-8 code point), "…" included.
  const auto characters = [](std::string_view text) {
    float count = 0.0f;
    for (const char c : text) {
      // A byte is counted unless its top two bits are 10, the mark of a UTF-8 continuation byte.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) count += 1.0f;
    }
    return count;
  };
  struct Case {
    const char* text;
    float max_width;
    const char* shown;
  };
  // The mark takes one unit and the rest is split, with the start taking the odd unit. At width 6,
  // 5 units remain: 3 at the start, 2 at the end, giving "abc…ij". A width below 1 leaves only the
  // mark, even for empty text.
  const Case cases[] = {
      {"game.dsk", 8.0f, "game.dsk"},                  // fits exactly
      {"game.dsk", 100.0f, "game.dsk"},
      {"abcdefghij", 9.0f, "abcd\xE2\x80\xA6ghij"},     // the start gets the odd one
      {"abcdefghij", 6.0f, "abc\xE2\x80\xA6ij"},
      {"abcdefghij", 2.0f, "a\xE2\x80\xA6"},
      {"abcdefghij", 1.0f, "\xE2\x80\xA6"},
      {"abcdefghij", 0.0f, "\xE2\x80\xA6"},             // nothing fits: the mark alone
      {"abcdefghij", -40.0f, "\xE2\x80\xA6"},
      {"\xC3\xA9t\xC3\xA9\xE2\x80\x94hiver.dsk", 6.0f, "\xC3\xA9t\xC3\xA9\xE2\x80\xA6" "sk"},  // "été—hiver.dsk"
      {"", -1.0f, "\xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shorten_middle(c.text, c.max_width, characters), c.shown);
  }
}

TEST(ConfigText, PathTextReplacesInvalidUtf8) {
  // Valid UTF-8 passes through unchanged, while each rejected byte becomes its own replacement
  // sequence. The single bad byte here gives one, the overlong pair gives two and the surrogate
  // gives three.
  EXPECT_EQ(path_text(std::filesystem::path("/d/caf\xC3\xA9.dsk")), "/d/caf\xC3\xA9.dsk");
  EXPECT_EQ(path_text(std::filesystem::path("/d/caf\xE9.dsk")), "/d/caf\xEF\xBF\xBD.dsk");
  EXPECT_EQ(path_text(std::filesystem::path("\xC0\x80")), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
  EXPECT_EQ(path_text(std::filesystem::path("\xED\xA0\x80")),  // surrogate
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // The shown media name goes through the same replacement.
  EXPECT_EQ(media_shown_name("/d/\xFF.dsk"), "\xEF\xBF\xBD.dsk");
}

TEST(ConfigText, HelpTexts) {
  const std::string_view keys = function_keys_help();
  EXPECT_TRUE(keys.starts_with("F1 / F2 / F3   Window size x1 / x2 / x3\n"));
  EXPECT_TRUE(keys.ends_with("F12            Toggle the machine status window"));
  // Twelve line feeds and no final one mean thirteen lines of text.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), '\n'), 12);
  const std::string commands = command_help_text();
  EXPECT_TRUE(commands.starts_with("Emulator commands:\n"));
  EXPECT_TRUE(commands.ends_with("t save f.txt        writes the whole buffer to a file"));
  EXPECT_EQ(commands.find("Version"), std::string::npos);
}

}  // namespace
}  // namespace corvina
