/*
 * Checks the configuration reader: parse_config_text on literal TOML texts, the default Config,
 * the error display texts, and load_config reading the file under a temporary home. The
 * table-driven cases pair each text with either the ConfigError it must fail with or a lambda that
 * inspects the loaded Config, and one loop runs them all with each row's name traced. A text must
 * hold the [drives] table with drive_b and the [debugger] table with keyboard; every other key is
 * an optional that stays empty when absent. The last tests feed truncated, deeply nested and
 * non-ASCII input and require an error result rather than a crash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "config/config_load.h"
#include "config_test_support.h"

namespace corvina {
namespace {

// The smallest text that loads: both required tables, each with its one required key. Cases append
// optional tables to it so that each one is tested on its own.
constexpr const char* kRequired = "[drives]\ndrive_b = true\n[debugger]\nkeyboard = false\n";

// One row of the parse table: a name that doubles as the trace label, the text, and what must come
// of it.
struct ParseCase {
  const char* name;
  std::string text;
  // When set, parsing must fail with exactly this kind, and check is not run.
  std::optional<ConfigError> error;             // nothing: the text loads
  // May stay empty; the loop tests it before calling, so a loading case is free to inspect
  // nothing.
  std::function<void(const Config&)> check{};  // run when it loads
};

// Puts the required tables first; for example, with_required("[memory]\nextra_ram_banks = 4\n")
// yields drives, debugger, then memory.
std::string with_required(const std::string& rest) { return kRequired + rest; }

TEST(ConfigParse, CasesFromTheFileFormat) {
  // extra_ram_banks is read as an unsigned 32-bit integer: 4294967295 loads and 4294967296, -1,
  // 2.0 and true are BadFormat, while any TOML integer form is accepted, so 0x10 gives 16 and
  // 0o144 gives 1*64 + 4*8 + 4 = 100.
  const ParseCase cases[] = {
      {"minimal file: every other key at its default", kRequired, std::nullopt,
       [](const Config& c) {
         EXPECT_TRUE(c.drives.drive_b);
         EXPECT_FALSE(c.debugger.keyboard);
         // audio is the optional key of the debugger table and defaults to false when only
         // keyboard is given.
         EXPECT_FALSE(c.debugger.audio);
         // Each of these is an optional, so false means the key was not set at all, not that it
         // holds an empty or zero value.
         EXPECT_FALSE(c.file.dsk_path || c.file.cdt_path || c.file.sna_path);
         EXPECT_FALSE(c.display.default_zoom || c.display.show_disk_access_indicator);
         // extra_ram_banks is a plain integer rather than an optional, so its absence reads as 0.
         EXPECT_EQ(c.memory.extra_ram_banks, 0u);
         EXPECT_FALSE(c.rom.system || c.rom.basic || c.rom.amsdos || c.rom.diagnostic_upper);
         EXPECT_FALSE(c.crt.mask_min || c.crt.enabled_at_startup);
         EXPECT_FALSE(c.keyboard.default_size_percent);
         EXPECT_FALSE(c.mouse.enabled);
         EXPECT_FALSE(c.audio.volume || c.audio.tape_amplitude);
       }},
      {"empty file", "", ConfigError::BadFormat},
      {"missing debugger table", "[drives]\ndrive_b = true\n", ConfigError::BadFormat},
      {"missing drives table", "[debugger]\nkeyboard = true\n", ConfigError::BadFormat},
      {"drives without drive_b", "[drives]\n[debugger]\nkeyboard = true\n", ConfigError::BadFormat},
      {"debugger without keyboard", "[drives]\ndrive_b = true\n[debugger]\naudio = true\n",
       ConfigError::BadFormat},
      {"missing debugger although every other table is well formed",
       "[drives]\ndrive_b = true\n[crt]\nmask_min = 0.5\n[mouse]\nenabled = true\n",
       ConfigError::BadFormat},
      {"drive_b as a string", "[drives]\ndrive_b = \"true\"\n[debugger]\nkeyboard = true\n",
       ConfigError::BadFormat},
      {"drive_b as an integer", "[drives]\ndrive_b = 1\n[debugger]\nkeyboard = true\n",
       ConfigError::BadFormat},
      {"extra_ram_banks -1", with_required("[memory]\nextra_ram_banks = -1\n"), ConfigError::BadFormat},
      {"extra_ram_banks 2^32", with_required("[memory]\nextra_ram_banks = 4294967296\n"),
       ConfigError::BadFormat},
      {"extra_ram_banks 2.0", with_required("[memory]\nextra_ram_banks = 2.0\n"), ConfigError::BadFormat},
      {"extra_ram_banks true", with_required("[memory]\nextra_ram_banks = true\n"), ConfigError::BadFormat},
      {"extra_ram_banks 0x10", with_required("[memory]\nextra_ram_banks = 0x10\n"), std::nullopt,
       [](const Config& c) { EXPECT_EQ(c.memory.extra_ram_banks, 16u); }},
      {"extra_ram_banks largest u32", with_required("[memory]\nextra_ram_banks = 4_294_967_295\n"),
       std::nullopt, [](const Config& c) { EXPECT_EQ(c.memory.extra_ram_banks, 4294967295u); }},
      {"extra_ram_banks 100 is kept (the memory model caps it)",
       with_required("[memory]\nextra_ram_banks = 0o144\n"), std::nullopt,
       [](const Config& c) { EXPECT_EQ(c.memory.extra_ram_banks, 100u); }},
      {"float key takes an integer", with_required("[audio]\nvolume = 1\ntape_amplitude = -1\n"),
       std::nullopt,
       [](const Config& c) {
         // A TOML integer is accepted for a float key and converted, whereas a quoted "0.5" or a
         // float given for a bool key is BadFormat.
         EXPECT_EQ(c.audio.volume, 1.0f);
         EXPECT_EQ(c.audio.tape_amplitude, -1.0f);
       }},
      {"float out of the useful range is kept", with_required("[audio]\nvolume = 2.5\n"),
       std::nullopt, [](const Config& c) { EXPECT_EQ(c.audio.volume, 2.5f); }},
      {"size given as 33 stays 33", with_required("[keyboard]\ndefault_size_percent = 33\n"),
       std::nullopt, [](const Config& c) { EXPECT_EQ(c.keyboard.default_size_percent, 33.0f); }},
      {"float rounds to the nearest f32", with_required("[crt]\nmask_strength = 0.35\n"),
       std::nullopt, [](const Config& c) { EXPECT_EQ(c.crt.mask_strength, 0.35f); }},
      {"inf and nan", with_required("[crt]\nmask_min = -inf\nmask_strength = nan\n"), std::nullopt,
       [](const Config& c) {
         // TOML's inf and nan literals load as the matching float values; the sign of -inf is
         // kept.
         EXPECT_EQ(c.crt.mask_min, -std::numeric_limits<float>::infinity());
         // NaN compares unequal to itself, so its presence is checked with isnan on the
         // dereferenced optional.
         EXPECT_TRUE(std::isnan(*c.crt.mask_strength));
       }},
      {"float key as a string", with_required("[audio]\nvolume = \"0.5\"\n"), ConfigError::BadFormat},
      {"bool key as a float", with_required("[mouse]\nenabled = 1.0\n"), ConfigError::BadFormat},
      {"text key as a number", with_required("[file]\ndsk_path = 3\n"), ConfigError::BadFormat},
      {"unknown tables and keys are skipped",
       with_required("title = 1979-05-27\n[other]\nx = [1, \"a\"]\n[crt]\nfoo = {a = 1}\nmask_min = 0.5\n"),
       std::nullopt, [](const Config& c) { EXPECT_EQ(c.crt.mask_min, 0.5f); }},
      {"table names are case-sensitive", with_required("[CRT]\nmask_min = \"x\"\n"), std::nullopt,
       [](const Config& c) { EXPECT_FALSE(c.crt.mask_min); }},
      {"one of the ten names holding a number", "crt = 3\n" + std::string(kRequired), ConfigError::BadFormat},
      {"a table written as an array of its values", "drives = [true]\n[debugger]\nkeyboard = true\n",
       ConfigError::BadFormat},
      {"an array of tables", with_required("[[mouse]]\nenabled = true\n"), ConfigError::BadFormat},
      {"CRLF line ends", "[drives]\r\ndrive_b = true\r\n[debugger]\r\nkeyboard = true\r\n",
       std::nullopt, [](const Config& c) { EXPECT_TRUE(c.debugger.keyboard); }},
      {"byte-order mark", "\xEF\xBB\xBF[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n",
       std::nullopt, [](const Config& c) { EXPECT_TRUE(c.drives.drive_b); }},
      {"table defined twice", with_required("[mouse]\nenabled = true\n[mouse]\nenabled = false\n"),
       ConfigError::BadFormat},
      {"key defined twice", with_required("[mouse]\nenabled = true\nenabled = true\n"),
       ConfigError::BadFormat},
      {"syntax error", with_required("[audio\nvolume = 1\n"), ConfigError::BadFormat},
      {"inline tables and dotted keys",
       "drives = { drive_b = false }\ndebugger.keyboard = true\ndebugger.audio = true\n", std::nullopt,
       [](const Config& c) {
         // The inline table and the dotted keys build the same two required tables that [drives]
         // and [debugger] headers would.
         EXPECT_FALSE(c.drives.drive_b);
         EXPECT_TRUE(c.debugger.keyboard);
         EXPECT_TRUE(c.debugger.audio);
       }},
      {"TOML 1.1: multi-line inline table with a trailing comma",
       "drives = {\n  drive_b = true, # B on\n}\n[debugger]\nkeyboard = true\n", std::nullopt,
       [](const Config& c) { EXPECT_TRUE(c.drives.drive_b); }},
      {"TOML 1.1: \\e and \\xHH escapes, time without seconds",
       with_required("[file]\ndsk_path = \"a\\e\\x41\"\n[other]\nt = 07:32\n"), std::nullopt,
       [](const Config& c) { EXPECT_EQ(c.file.dsk_path, "a\x1B" "A"); }},
      {"the four string forms and an empty string",
       with_required("[rom]\nsystem = \"a\\tb\"\nbasic = 'C:\\x'\namsdos = \"\"\"\nl1\nl2\"\"\"\n"
                     "diagnostic_upper = ''''''\n"),
       std::nullopt,
       [](const Config& c) {
         // A basic string turns \t into a tab, while the literal string on basic keeps its
         // backslash as typed.
         EXPECT_EQ(c.rom.system, "a\tb");
         EXPECT_EQ(c.rom.basic, "C:\\x");
         // A multi-line string drops the line feed right after its opening quotes, so only the one
         // between l1 and l2 remains.
         EXPECT_EQ(c.rom.amsdos, "l1\nl2");
         // An empty string is kept as a present value, distinct from a missing key, so the
         // optional is checked before it is dereferenced.
         ASSERT_TRUE(c.rom.diagnostic_upper);  // present, though empty
         EXPECT_EQ(*c.rom.diagnostic_upper, "");
       }},
      {"zoom text is kept exactly", with_required("[display]\ndefault_zoom = \"X2\"\n"), std::nullopt,
       [](const Config& c) { EXPECT_EQ(c.display.default_zoom, "X2"); }},
      {"required table defined twice", with_required("[debugger]\naudio = true\n"),
       ConfigError::BadFormat},
      {"every key of every table",
       R"(
[drives]
drive_b = true
[debugger]
keyboard = true
audio = true
[file]
dsk_path = "~/disks"
cdt_path = "/tapes"
sna_path = ""
[display]
default_zoom = "fullscreen"
show_disk_access_indicator = false
[memory]
extra_ram_banks = 8
[rom]
system = "~/os.rom"
basic = "b.rom"
amsdos = "a.rom"
diagnostic_upper = "d.rom"
[crt]
mask_cell_px = 3.0
mask_min = 0.5
mask_strength = 0.25
scanline_beam = 8.0
scanline_strength = 0.5
beam_bloom = 0.5
bright_boost = 1.5
horizontal_blur = 0.5
pixels_per_scanline = 3.0
enabled_at_startup = true
[keyboard]
default_size_percent = 0.5
[mouse]
enabled = true
[audio]
volume = 0.25
tape_amplitude = 0.125
)",
       std::nullopt,
       [](const Config& c) {
         // The debugger's optional key, which the minimal file leaves false.
         EXPECT_TRUE(c.debugger.audio);
         EXPECT_EQ(c.file.dsk_path, "~/disks");
         EXPECT_EQ(c.file.cdt_path, "/tapes");
         // An empty path is stored as a present empty string, not dropped.
         EXPECT_EQ(c.file.sna_path, "");
         EXPECT_EQ(c.display.default_zoom, "fullscreen");
         // Compared with false rather than tested, because the optional must be present and hold
         // false.
         EXPECT_EQ(c.display.show_disk_access_indicator, false);
         EXPECT_EQ(c.memory.extra_ram_banks, 8u);
         EXPECT_EQ(c.rom.system, "~/os.rom");
         EXPECT_EQ(c.rom.diagnostic_upper, "d.rom");
         EXPECT_EQ(c.crt.mask_cell_px, 3.0f);
         EXPECT_EQ(c.crt.pixels_per_scanline, 3.0f);
         EXPECT_EQ(c.crt.enabled_at_startup, true);
         EXPECT_EQ(c.keyboard.default_size_percent, 0.5f);
         EXPECT_TRUE(c.mouse.enabled);
         EXPECT_EQ(c.audio.tape_amplitude, 0.125f);
       }},
  };
  // Each row runs in turn; an ASSERT failure returns from the whole test, so rows after a failing
  // one are not reached.
  for (const ParseCase& c : cases) {
    // Labels any failure below with the row's name.
    SCOPED_TRACE(c.name);
    const ConfigResult<Config> result = parse_config_text(c.text);
    if (c.error) {
      ASSERT_FALSE(result.ok());
      // The kind must match exactly, not just any failure.
      EXPECT_EQ(result.error(), *c.error);
    } else {
      ASSERT_TRUE(result.ok());
      // Only a loading row with a lambda gets its values inspected.
      if (c.check) c.check(result.value());
    }
  }
}

// A default-constructed Config is what remains when no file loads; drive_b is false here, whereas
// in the minimal file it is true only because the text sets it.
TEST(ConfigParse, DefaultRecordIsTheFallbackConfiguration) {
  const Config c;
  EXPECT_FALSE(c.drives.drive_b);
  EXPECT_FALSE(c.debugger.keyboard);
  EXPECT_FALSE(c.debugger.audio);
  EXPECT_FALSE(c.mouse.enabled);
  EXPECT_EQ(c.memory.extra_ram_banks, 0u);
  EXPECT_FALSE(c.audio.volume);
}

// Each of the three error kinds has a fixed display text.
TEST(ConfigError, DisplayTexts) {
  EXPECT_EQ(config_error_message(ConfigError::CantLoad), "Can't load config file");
  EXPECT_EQ(config_error_message(ConfigError::BadFormat), "Bad config file format");
  EXPECT_EQ(config_error_message(ConfigError::Io), "I/O Error");
}

// load_config reads the path that TempHome reports as config_file, so writing there is enough to
// feed it.
TEST(ConfigLoad, ReadsTheFileUnderHome) {
  test::TempHome home;
  test::write_text(home.config_file(), with_required("[memory]\nextra_ram_banks = 4\n"));
  const auto result = load_config();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().memory.extra_ram_banks, 4u);
}

// Each block makes its own TempHome inside braces, so every failure starts from a fresh home.
TEST(ConfigLoad, FailuresGiveTheirKindAndTouchNothing) {
  {
    SCOPED_TRACE("no file: Io, and no file is created");
    test::TempHome home;
    const auto result = load_config();
    ASSERT_FALSE(result.ok());
    // A missing file is Io, and loading must not create the configuration directory on the way.
    EXPECT_EQ(result.error(), ConfigError::Io);
    EXPECT_FALSE(std::filesystem::exists(home.home() / ".config"));
  }
  {
    SCOPED_TRACE("no home directory: CantLoad");
    test::TempHome home;
    // Without a home directory there is no path to read, which is reported as CantLoad rather than
    // Io.
    home.unset_home();
    const auto result = load_config();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::CantLoad);
  }
  {
    SCOPED_TRACE("a comment in an 8-bit code page: Io, not BadFormat");
    test::TempHome home;
    // A lone 0xE9 byte is not valid UTF-8; a file that fails to decode counts as an I/O failure,
    // not a format error.
    test::write_text(home.config_file(), with_required("# caf\xE9\n"));
    const auto result = load_config();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::Io);
  }
  {
    SCOPED_TRACE("a directory where the file should be: Io");
    test::TempHome home;
    // A directory standing at the file's path cannot be read as text, giving Io.
    std::filesystem::create_directories(home.config_file());
    const auto result = load_config();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::Io);
  }
  {
    SCOPED_TRACE("an empty file: BadFormat, file kept");
    test::TempHome home;
    test::write_text(home.config_file(), "");
    const auto result = load_config();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::BadFormat);
    // Rejecting the text must leave the file on disk untouched.
    EXPECT_TRUE(std::filesystem::exists(home.config_file()));
  }
}

// Besides the truncations, 100000 opening brackets and a value nested 50000 arrays deep test for
// deep recursion, and the last input has embedded NUL bytes and a byte that is never valid UTF-8.
TEST(ConfigParse, HostileInputNeverCrashes) {
  // Truncations of a full file at every byte: each either loads or is
  // rejected, never crashes (the sanitizer build checks the reads).
  const std::string full = with_required(
      "[file]\ndsk_path = \"\"\"\nx\"\"\"\n[crt]\nmask_min = 1e3\n[display]\nd = {a=[1,{b=2}]}\n");
  // n runs from 0 up to the full size inclusive, so both the empty text and the whole text are
  // tried, along with cuts inside the multi-line string, the float and the nested inline array.
  for (size_t n = 0; n <= full.size(); ++n) {
    (void)parse_config_text(std::string_view(full).substr(0, n));
  }
  (void)parse_config_text(std::string(100000, '['));
  (void)parse_config_text(std::string("a = ") + std::string(50000, '['));
  (void)parse_config_text(std::string("\0\0\xFF", 3));
}

// toml++ 3.3.0 reaches __builtin_unreachable on a non-ASCII character outside
// a string, and on some inside multi-line strings; such text is refused
// before it gets there. Elsewhere in strings and comments any UTF-8 is fine,
// and so is a leading byte-order mark.
TEST(ConfigParse, NonAsciiWhereTomlPlusPlusFailsIsRefusedSafely) {
  // Appending to the required tables alone gives a text whose only possible fault is the appended
  // part.
  const std::string required = with_required("");
  const std::vector<std::string> refused = {
      "\xC5\xBC", "\xC3\xA9 = 1\n", "a = \xC3\xA9\n", "[t\xC3\xA9]\n", "a.\xC5\xBC = 1\n",
      "a = \"\"\"x\"\"\"\"\"\n\xC3\xA9 = 1\n",  // two quotes after the closing three are the string's
      "a = 'x'\xC5\xBC\n",
      // Inside a multi-line basic string: right after a backslash, and first
      // after a line-ending backslash's blanks (found by the fuzzer).
      "[file]\ndsk_path = \"\"\"\\\xC3\xA9\"\"\"\n",
      "[file]\ndsk_path = \"\"\"x\\\n   \xC3\xA9\"\"\"\n",
      "[file]\ndsk_path = \"\"\"x\\ \t\r\n\n\xC3\xA9\"\"\"\n",
      "[file]\ndsk_path = \"\"\"x\\ \xE3\x80\x80\n\"\"\"\n",
      "[file]\ndsk_path = \"\\\xC3\xA9\"\n",
      // A quote inside a bare value opens no string: toml++ scans the value
      // on to the next blank (found by the fuzzer).
      "a = 0g'\xC3\xA9'\n", "a = [0g\"\xC3\xA9\"]\n", "a = 0=\"\xC3\xA9\"\n", "a = true\xC3\xA9\n",
      "a = 1979-05-27 07:32:00 \"\xC3\xA9\"\n",
  };
  // Each refused text must fail both on its own and after the required tables.
  for (const std::string& bad : refused) {
    SCOPED_TRACE(bad);
    // On its own the text would also fail for lacking the required tables, so only the failure is
    // checked here.
    ASSERT_FALSE(parse_config_text(bad).ok());
    const auto result = parse_config_text(required + bad);
    ASSERT_FALSE(result.ok());
    // With the required tables present, the failure must be BadFormat, which pins the refusal on
    // the non-ASCII text itself.
    EXPECT_EQ(result.error(), ConfigError::BadFormat);
  }
  // Non-ASCII inside comments, quoted keys, quoted table names and string bodies must still load,
  // so the refusal is not a blanket one.
  const std::vector<std::string> accepted = {
      "# caf\xC3\xA9\n",
      "[file]\ndsk_path = \"/home/\xC3\xA9l\xC3\xA8ve\"\n",
      "[file]\ndsk_path = '''\n\xC5\xBC'''\n",
      "[file]\ndsk_path = \"\"\"\\\"\xC5\xBC\"\"\"\n",
      "\"\xC3\xA9\" = 1\n",
      "[file]\ndsk_path = \"\"\"x\\\n  y\xC3\xA9\"\"\"\n",
      "[file]\r\ndsk_path=\"\xC3\xA9\"\r\n",
      "[display]\nlist = [ \"\xC3\xA9\", # caf\xC3\xA9\n  '\xC3\xA8', ]\nt = { a = \"\xC3\xA9\", \"b\" = [1, \"\xC3\xA9\"] }\n",
      "[\"t\xC3\xA9\".x]\n[[ \"u\xC3\xA9\" ]]\n",
  };
  for (const std::string& good : accepted) {
    SCOPED_TRACE(good);
    const auto result = parse_config_text(required + good);
    EXPECT_TRUE(result.ok());
  }
  // A byte-order mark at the very start is allowed in front of otherwise ASCII text.
  EXPECT_TRUE(parse_config_text("\xEF\xBB\xBF" + required).ok());
  // The explicit length 26 keeps the embedded NUL and the three bytes after it, which the C-string
  // constructor would cut off; the literal is split after \xB2 so that "fa" is not read as more
  // hex digits of that escape.
  const std::string fuzz_input("rd =0ggggdebugg'\xEF\xBB\xB2" "fa,\0ve\n", 26);
  EXPECT_FALSE(parse_config_text(fuzz_input).ok());
}

}  // namespace
}  // namespace corvina
