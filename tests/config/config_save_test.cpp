/*
 * Checks the configuration writer: format_toml_float and format_toml_string, the per-table
 * serializers, and the save_*_section functions that rewrite one table of the file under the home
 * directory. A save reads the current file, removes every copy of the target table, appends the
 * new body after one blank line and replaces the file; cases compare the exact bytes written.
 * expect_loads_alike then reads the written files again, both with the second reader behind
 * test::dump_with_python and with parse_config_text, and requires the same dump from each, so
 * output that only this project's reader accepts cannot pass. Refusal and environment cases check
 * that a failed save reports its error kind and leaves the file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/text_format.h"
#include "config/config_load.h"
#include "config/config_save.h"
#include "config/file_io.h"
#include "config/toml_values.h"
#include "config_test_support.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

// The required debugger table; tests put it after the drives table to make the smallest loadable
// text.
constexpr const char* kDebugger = "[debugger]\nkeyboard = true\n";

// Both readers see the same settings in each file the save wrote.
void expect_loads_alike(const std::vector<fs::path>& files) {
  // One call reads all files at once; its i-th dump belongs to files[i].
  const std::vector<std::string> theirs = test::dump_with_python(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].filename().string());
    const ConfigResult<Config> ours = parse_config_text(test::read_text(files[i]));
    ASSERT_TRUE(ours.ok()) << test::read_text(files[i]);
    // Both readers' views are rendered with the same dump format, so any difference in any key
    // shows up as a string mismatch.
    EXPECT_EQ(theirs[i], test::dump_config(ours.value()));
  }
}

// The formatter never uses exponent notation and prints the shortest digits that read back as the
// same float: 0.35f prints as 0.35, and denorm_min, about 1.4e-45, as a single 1 at the 45th
// decimal place. Integral values get ".0" so that TOML reads them as floats, and both NaN signs
// print as plain "nan".
TEST(ConfigWriter, FloatTexts) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {2.0f, "2.0"},
      {0.35f, "0.35"},
      {0.1f, "0.1"},
      {0.5f, "0.5"},
      {1e20f, "100000000000000000000.0"},
      {-1.5e-7f, "-0.00000015"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {123456.78f, "123456.78"},
      {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000.0"},
      {std::numeric_limits<float>::denorm_min(),
       "0.000000000000000000000000000000000000000000001"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {-std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_toml_float(c.value), c.text);
  }
}

// Embeds the text as audio.volume in a minimal file and returns what the reader parsed,
// dereferencing the optional, so the text must load and set volume.
float read_back(const std::string& text) {
  const auto config = parse_config_text(std::string("[drives]\ndrive_b = true\n") + kDebugger +
                                        "[audio]\nvolume = " + text + "\n");
  CHECK(config.ok());
  return *config.value().audio.volume;
}

// A fixed seed makes the random patterns the same on every run.
TEST(ConfigWriter, FloatsRoundTripBitForBit) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<uint32_t> bits;
  // Random bit patterns cover every exponent; the edges of each binade and
  // the subnormals are where shortest-digit printing goes wrong.
  std::vector<uint32_t> patterns;
  // Random 32-bit patterns include negatives, infinities and NaNs with any payload.
  for (int i = 0; i < 20000; ++i) patterns.push_back(bits(random));
  // The exponent field runs from 0 to 254, covering zero, the subnormals and every finite binade;
  // the all-ones exponent comes only from the random patterns.
  for (uint32_t exponent = 0; exponent < 255; ++exponent) {
    // Per exponent: the binade's lowest value, its next one up, its highest, and the midpoint
    // mantissa; exponent 1 with mantissa 0 is 0x00800000, the smallest normal float.
    for (uint32_t mantissa : {0u, 1u, 0x7FFFFFu, 0x400000u}) {
      patterns.push_back((exponent << 23) | mantissa);
      // The same four with the sign bit set, so negative zero and negative subnormals are covered
      // too.
      patterns.push_back(0x80000000u | (exponent << 23) | mantissa);
    }
  }
  for (uint32_t pattern : patterns) {
    const float value = std::bit_cast<float>(pattern);
    const std::string text = format_toml_float(value);
    SCOPED_TRACE(text);
    // Whatever the magnitude, the text must be plain decimal.
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos);
    const float back = read_back(text);
    // Sign and payload of a NaN are not written, so only its NaN-ness can survive the round trip.
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      // Comparing bits rather than values tells -0.0 from 0.0 and catches any off-by-one-ulp
      // reading.
      ASSERT_EQ(std::bit_cast<uint32_t>(back), pattern);
    }
  }
}

TEST(ConfigWriter, TextFormsReadBack) {
  const struct {
    const char* name;
    std::string text;
    std::string toml;
  } cases[] = {
      {"plain", "x2", "\"x2\""},
      {"double quote", "a\"b", "'a\"b'"},
      {"both quotes", "it's \"x\"", "\"\"\"\nit's \"x\"\"\"\""},
      {"line feed first", "\nab", "\"\"\"\n\nab\"\"\""},
      {"backslash and quote", "C:\\it's", "'''\nC:\\it's'''"},
      {"three double quotes, a backslash and a quote", "\"\"\"\\'", "'''\n\"\"\"\\''''"},
      {"control character", std::string("a\x01") + "b", "\"a\\u0001b\""},
      {"control and line feed", "a\x7F\n'''", "\"\"\"\na\\u007F\n'''\"\"\""},
      {"tab", "a\tb", "\"\"\"\na\tb\"\"\""},
      {"non-ASCII", "\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},
      {"empty", "", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto toml = format_toml_string(c.text);
    ASSERT_TRUE(toml);
    EXPECT_EQ(*toml, c.toml);
    const auto config = parse_config_text(std::string("[drives]\ndrive_b = true\n") + kDebugger +
                                          "[display]\ndefault_zoom = " + *toml + "\n");
    ASSERT_TRUE(config.ok());
    // Reading the written form back as display.default_zoom must give the original text byte for
    // byte.
    EXPECT_EQ(config.value().display.default_zoom, c.text);
  }
  // A lone 0xE9 is not valid UTF-8, so no TOML string can hold it and the formatter returns
  // nothing.
  EXPECT_FALSE(format_toml_string("caf\xE9"));
}

TEST(ConfigWriter, TableBodies) {
  // Positional initialisation follows CrtConfig's field order, the same order in which the
  // serializer writes the keys below.
  CrtConfig crt{2.0f, 0.6f, 0.35f, 9.0f, 0.6f, 0.66f, 1.6f, 0.65f, 2.0f, true};
  EXPECT_EQ(serialize_crt_config(crt),
            "mask_cell_px = 2.0\nmask_min = 0.6\nmask_strength = 0.35\nscanline_beam = 9.0\n"
            "scanline_strength = 0.6\nbeam_bloom = 0.66\nbright_boost = 1.6\n"
            "horizontal_blur = 0.65\npixels_per_scanline = 2.0\nenabled_at_startup = true\n");
  // With every optional empty, the body is empty; the header is not part of what the serializer
  // returns.
  EXPECT_EQ(serialize_crt_config(CrtConfig{}), "");
  EXPECT_EQ(serialize_audio_config(AudioConfig{0.5f, 0.1f}), "volume = 0.5\ntape_amplitude = 0.1\n");
  // An empty optional omits its line instead of writing a placeholder.
  EXPECT_EQ(serialize_audio_config(AudioConfig{std::nullopt, 0.1f}), "tape_amplitude = 0.1\n");
  EXPECT_EQ(serialize_drive_config(false), "drive_b = false\n");
  EXPECT_EQ(serialize_mouse_config(true), "enabled = true\n");
  EXPECT_EQ(serialize_memory_config(8), "extra_ram_banks = 8\n");
  EXPECT_EQ(serialize_memory_config(4294967295u), "extra_ram_banks = 4294967295\n");
  EXPECT_EQ(serialize_display_config(DisplayConfig{"x2", false}).value(),
            "default_zoom = \"x2\"\nshow_disk_access_indicator = false\n");
  EXPECT_EQ(serialize_display_config(DisplayConfig{}).value(), "");
  // The display serializer returns a result, since the zoom text may be something TOML cannot
  // hold.
  EXPECT_EQ(serialize_display_config(DisplayConfig{"\xFF", std::nullopt}).error(),
            ConfigError::BadFormat);
  EXPECT_EQ(serialize_keyboard_config(KeyboardConfig{0.33f}), "default_size_percent = 0.33\n");
}

// One save scenario: the file before, the save to run, and the exact file text expected after.
struct SaveCase {
  const char* name;
  std::optional<std::string> old_text;  // nothing: no file yet
  // A closure, so each row can call a different save_*_section with its own argument.
  std::function<ConfigResult<void>()> save;
  std::string expected;
};

TEST(ConfigSave, ReplacesOneTableAndKeepsTheRest) {
  const CrtConfig crt{2.0f, 0.6f, 0.35f, 9.0f, 0.6f, 0.66f, 1.6f, 0.65f, 2.0f, false};
  const std::string crt_lines =
      "mask_cell_px = 2.0\nmask_min = 0.6\nmask_strength = 0.35\nscanline_beam = 9.0\n"
      "scanline_strength = 0.6\nbeam_bloom = 0.66\nbright_boost = 1.6\n"
      "horizontal_blur = 0.65\npixels_per_scanline = 2.0\nenabled_at_startup = false\n";
  // Without a file, a save writes both required tables with false values before the saved table.
  // With a file, every copy of the saved table is removed, surrounding text is kept, line ends
  // become LF, a byte-order mark is dropped, trailing blank lines collapse to one, and a debugger
  // table lacking keyboard gets keyboard = false under its header.
  const SaveCase cases[] = {
      {"no file yet: the required tables come first, the saved one last", std::nullopt,
       [&] { return save_crt_section(crt); },
       "[drives]\ndrive_b = false\n\n[debugger]\nkeyboard = false\n\n[crt]\n" + crt_lines},
      {"the saved table moves to the end; comments and order kept",
       std::string(kDebugger) + "[drives]\ndrive_b = true\n\n[crt]\nmask_min = 0.5\nmask_strength = 0.2\n# end\n",
       [] { return save_drives_section(false); },
       std::string(kDebugger) + "[crt]\nmask_min = 0.5\nmask_strength = 0.2\n# end\n\n[drives]\ndrive_b = false\n"},
      {"CRLF becomes LF", "# top\r\n[drives]\r\ndrive_b = true\r\n[debugger]\r\nkeyboard = true\r\n",
       [] { return save_mouse_section(true); },
       "# top\n[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n\n[mouse]\nenabled = true\n"},
      {"a table present twice is removed twice",
       "[drives]\ndrive_b = true\n[memory]\nextra_ram_banks = 1\n[debugger]\nkeyboard = true\n"
       "[memory]\nextra_ram_banks = 2\n",
       [] { return save_memory_section(8); },
       "[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n\n[memory]\nextra_ram_banks = 8\n"},
      {"a header padded with spaces and a tab is recognised; [Audio] is another table",
       "[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n  \t[audio] \nvolume = 0.1\n[Audio]\nx = 1\n",
       [] { return save_audio_section(AudioConfig{0.5f, 0.1f}); },
       "[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n[Audio]\nx = 1\n\n"
       "[audio]\nvolume = 0.5\ntape_amplitude = 0.1\n"},
      {"every key absent: header and one empty line", std::string("[drives]\ndrive_b = true\n") + kDebugger,
       [] { return save_keyboard_section(KeyboardConfig{}); },
       std::string("[drives]\ndrive_b = true\n") + kDebugger + "\n[keyboard]\n\n"},
      {"three blank lines at the end leave one", std::string("[drives]\ndrive_b = true\n") + kDebugger + "\n\n \n",
       [] { return save_display_section(DisplayConfig{"x2", true}); },
       std::string("[drives]\ndrive_b = true\n") + kDebugger +
           "\n[display]\ndefault_zoom = \"x2\"\nshow_disk_access_indicator = true\n"},
      {"a byte-order mark is dropped and the first header still found",
       "\xEF\xBB\xBF[mouse]\nenabled = false\n[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n",
       [] { return save_mouse_section(true); },
       "[drives]\ndrive_b = true\n[debugger]\nkeyboard = true\n\n[mouse]\nenabled = true\n"},
      {"a debugger table without keyboard gets the key under its header",
       "[debugger]\naudio = true\n[drives]\ndrive_b = true\n", [] { return save_mouse_section(false); },
       "[debugger]\nkeyboard = false\naudio = true\n[drives]\ndrive_b = true\n\n[mouse]\nenabled = false\n"},
      {"a last line without a line feed", std::string("[drives]\ndrive_b = true\n") + kDebugger + "# x",
       [] { return save_memory_section(0); },
       std::string("[drives]\ndrive_b = true\n") + kDebugger + "# x\n\n[memory]\nextra_ram_banks = 0\n"},
  };
  // Every written file is kept here and read by the second reader at the end.
  test::TempHome written;
  // Each case's file is copied here under a numbered name before its home goes out of scope.
  std::vector<fs::path> written_files;
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh home per case, so no case sees another's file.
    test::TempHome home;
    // An absent old_text means the save has no file to start from.
    if (c.old_text) test::write_text(home.config_file(), *c.old_text);
    const ConfigResult<void> result = c.save();
    ASSERT_TRUE(result.ok()) << config_error_message(result.error());
    EXPECT_EQ(test::read_text(home.config_file()), c.expected);
    // The numbered names case0.toml, case1.toml and so on keep every copy apart in the shared
    // directory.
    written_files.push_back(written.home() / format("case{}.toml", written_files.size()));
    fs::copy_file(home.config_file(), written_files.back());
    // Nothing but the file itself is left in its directory.
    size_t entries = 0;
    // A temporary file left behind by the replacement would make this count 2.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home.config_file().parent_path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1u);
  }
  // All files are handed to the second reader in one call once the loop is done.
  expect_loads_alike(written_files);
}

// The first save on an empty home writes the required tables with false values; the drives save
// then replaces that table, while debugger.keyboard stays as created.
TEST(ConfigSave, SaveAsDefaultsOnAFreshHomeLoadsAgain) {
  test::TempHome home;
  ASSERT_TRUE(save_drives_section(true).ok());
  ASSERT_TRUE(save_mouse_section(true).ok());
  ASSERT_TRUE(save_memory_section(8).ok());
  ASSERT_TRUE(save_audio_section(AudioConfig{0.75f, 0.1f}).ok());
  ASSERT_TRUE(save_display_section(DisplayConfig{"x3", false}).ok());
  ASSERT_TRUE(save_keyboard_section(KeyboardConfig{0.5f}).ok());
  ASSERT_TRUE(save_crt_section(CrtConfig{1.0f, 0.5f, 0.25f, 8.0f, 0.5f, 0.5f, 1.5f, 0.5f, 3.0f, true}).ok());

  const auto loaded = load_config();
  ASSERT_TRUE(loaded.ok());
  const Config& c = loaded.value();
  EXPECT_TRUE(c.drives.drive_b);
  EXPECT_FALSE(c.debugger.keyboard);
  EXPECT_TRUE(c.mouse.enabled);
  EXPECT_EQ(c.memory.extra_ram_banks, 8u);
  EXPECT_EQ(c.audio.volume, 0.75f);
  EXPECT_EQ(c.display.default_zoom, "x3");
  EXPECT_EQ(c.keyboard.default_size_percent, 0.5f);
  EXPECT_EQ(c.crt.pixels_per_scanline, 3.0f);
  EXPECT_EQ(c.crt.enabled_at_startup, true);
  expect_loads_alike({home.config_file()});

  const std::string text = test::read_text(home.config_file());
  // The first and last occurrence coincide, so [debugger] was written once, however many saves
  // ran.
  EXPECT_EQ(text.rfind("[debugger]"), text.find("[debugger]"));
  // The saved tables stand at the end in the order they were saved.
  size_t last = 0;
  // Each save moves its table to the end, so the headers must appear in the order the saves ran,
  // each one after the previous.
  for (const char* header : {"[drives]", "[mouse]", "[memory]", "[audio]", "[display]", "[keyboard]", "[crt]"}) {
    const size_t at = text.find(header);
    ASSERT_NE(at, std::string::npos) << header;
    EXPECT_GT(at, last) << header;
    last = at;
  }
}

// One file a crt save must refuse, with the error kind expected.
struct RefusedCase {
  const char* name;
  std::string old_text;
  ConfigError error;
};

// The save checks that the text it would write still loads. An inline or dotted crt, or a [crt]
// header followed by a comment that the save does not recognise as the header, would leave a
// second crt table beside the appended one, so the result is BadFormat.
TEST(ConfigSave, RefusesAndLeavesTheFileAsItWas) {
  const std::string required = std::string("[drives]\ndrive_b = true\n") + kDebugger;
  const RefusedCase cases[] = {
      {"crt as an inline table would be defined twice", "crt = { mask_min = 0.5 }\n" + required,
       ConfigError::BadFormat},
      {"crt by dotted keys would be defined twice", "crt.mask_min = 0.5\n" + required, ConfigError::BadFormat},
      {"a comment after the header hides it", required + "[crt] # mine\nmask_min = 0.5\n",
       ConfigError::BadFormat},
      {"an already broken file", required + "[audio\n", ConfigError::BadFormat},
      {"a wrong type elsewhere would still be rejected", required + "[mouse]\nenabled = 1\n",
       ConfigError::BadFormat},
      {"not UTF-8", required + "# caf\xE9\n", ConfigError::Io},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    test::write_text(home.config_file(), c.old_text);
    // Only mask_min is set; the body's content does not matter, since every refusal comes from the
    // rest of the file.
    const auto result = save_crt_section(CrtConfig{.mask_min = 0.25f});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
    // The file must be byte for byte what the case wrote.
    EXPECT_EQ(test::read_text(home.config_file()), c.old_text);
  }
}

TEST(ConfigSave, EnvironmentFailures) {
  {
    SCOPED_TRACE("no home directory");
    test::TempHome home;
    // As with loading, having no home directory is CantLoad.
    home.unset_home();
    const auto result = save_mouse_section(true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::CantLoad);
  }
  {
    SCOPED_TRACE("the file cannot be read (a directory stands there)");
    test::TempHome home;
    // A directory holding an entry stands where the file belongs; reading fails with Io and the
    // directory is left in place.
    fs::create_directories(home.config_file() / "x");
    const auto result = save_mouse_section(true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::Io);
    EXPECT_TRUE(fs::is_directory(home.config_file()));
  }
  {
    SCOPED_TRACE("the configuration directory cannot be created (a file stands there)");
    test::TempHome home;
    // A plain file stands at the path where the configuration directory would be created.
    test::write_text(home.home() / ".config" / "corvina", "not a directory");
    const auto result = save_mouse_section(true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::Io);
  }
  {
    SCOPED_TRACE("a zoom text that TOML cannot hold");
    test::TempHome home;
    // Two bytes that are not valid UTF-8 cannot be held by any TOML string, so the save fails with
    // BadFormat before it writes anything.
    const auto result = save_display_section(DisplayConfig{"\xC0\x80", std::nullopt});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ConfigError::BadFormat);
    // The failure happens before any write, so no file is created.
    EXPECT_FALSE(fs::exists(home.config_file()));
  }
}

// The configuration path is a symbolic link to a read-write-for-owner file elsewhere.
TEST(ConfigSave, ReplacementKeepsPermissionsAndLinks) {
  test::TempHome home;
  const std::string start = std::string("[drives]\ndrive_b = true\n") + kDebugger;
  const fs::path real = home.home() / "dotfiles" / "corvina.toml";
  test::write_text(real, start);
  fs::create_directories(home.config_file().parent_path());
  fs::create_symlink(real, home.config_file());
  // Permissions are narrowed after writing, so the check below shows the save keeps them rather
  // than resetting them.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(save_mouse_section(true).ok());
  // The save writes through the link: the link stays in place and the target gets the new text.
  EXPECT_TRUE(fs::is_symlink(home.config_file()));
  EXPECT_EQ(test::read_text(real), start + "\n[mouse]\nenabled = true\n");
  // Masking with perms::all keeps only the permission bits for the comparison.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(ConfigSave, FailedReplacementRemovesItsTemporaryFile) {
  test::TempHome home;
  // rename() cannot put a file over a directory that holds something.
  const fs::path target = home.home() / "target";
  test::write_text(target / "inside", "keep");
  EXPECT_FALSE(replace_file(target, "new text"));
  // The directory's contents are left as they were.
  EXPECT_EQ(test::read_text(target / "inside"), "keep");
  size_t entries = 0;
  // The only entry left in home is target, so the temporary file written before the rename was
  // removed.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home.home())) ++entries;
  EXPECT_EQ(entries, 1u);
  // A missing parent directory also makes replace_file fail rather than create it.
  EXPECT_FALSE(replace_file(home.home() / "missing" / "file", "x"));
}

}  // namespace
}  // namespace corvina
