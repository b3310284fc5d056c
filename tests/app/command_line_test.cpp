// The command line: the four option forms, first match wins, the next
// argument taken as the value whatever it looks like.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvina/app/command_line.h"

namespace corvina {
namespace {

// A `disk` of nullopt means no value was found; "" means the option was given with an empty value.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;  // after the program path
  std::optional<std::string> disk;
};

// Matching is exact: case and length must agree. The first argument matching either form wins, and
// a separate form takes the next argument whatever it is.
TEST(CommandLine, FindsTheFirstMatchingFormOfAnOption) {
  const std::vector<OptionCase> cases = {
      {"long joined", {"--disk=a.dsk"}, "a.dsk"},
      {"long separate", {"--disk", "a.dsk"}, "a.dsk"},
      {"short joined", {"-d=a.dsk"}, "a.dsk"},
      {"short separate", {"-d", "a.dsk"}, "a.dsk"},
      {"joined with nothing after the equals sign", {"--disk="}, ""},
      {"last argument without a value", {"x", "--disk"}, std::nullopt},
      {"short form last", {"-d"}, std::nullopt},
      {"first occurrence wins", {"--disk", "one.dsk", "--disk", "two.dsk"}, "one.dsk"},
      {"first of long and short wins", {"-d=short.dsk", "--disk=long.dsk"}, "short.dsk"},
      {"value that looks like an option", {"--disk", "-t", "tape.cdt"}, "-t"},
      {"value that is the option itself", {"--disk", "--disk"}, "--disk"},
      {"an equals sign inside the value", {"--disk=a=b.dsk"}, "a=b.dsk"},
      {"other letter case is no match", {"--DISK", "a.dsk", "-D", "b.dsk"}, std::nullopt},
      {"a longer option is no match", {"--disks", "a.dsk", "-dx", "b.dsk"}, std::nullopt},
      {"no option", {"a.dsk"}, std::nullopt},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first entry stands for the program path; the matching skips it.
    std::vector<std::string> args = {"corvina"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(find_option_value(args, "--disk", "-d"), c.disk);
  }
}

// Each option searches the list on its own, so one argument can be both the value of one option
// and an option itself. The quote inside --autocmd's value is kept as written.
TEST(CommandLine, EachOptionScansTheWholeListOnItsOwn) {
  // "-t" is the disk's value and also the tape option followed by its name.
  const std::vector<std::string> args = {"corvina", "--disk", "-t", "rogue.cdt", "--autocmd=run\"x", "-s", "a.sna"};
  const CommandLine line = parse_command_line(args);
  EXPECT_EQ(line.disk, "-t");
  EXPECT_EQ(line.tape, "rogue.cdt");
  EXPECT_EQ(line.autocmd, "run\"x");
  EXPECT_EQ(line.snapshot, "a.sna");
  EXPECT_FALSE(line.diag);
}

// --diag counts anywhere in the list, here after an ordinary argument, but only in that exact
// spelling with no value.
TEST(CommandLine, DiagIsOnlyTheExactSwitch) {
  EXPECT_TRUE(parse_command_line(std::vector<std::string>{"corvina", "x", "--diag"}).diag);
  for (const char* other : {"--diag=1", "--DIAG", "--Diag", "-diag", "--diagnostic"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(parse_command_line(std::vector<std::string>{"corvina", other}).diag);
  }
}

}  // namespace
}  // namespace corvina
