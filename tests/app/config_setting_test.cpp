// Settings the configuration file gives the front end at start (the nine CRT
// settings and the virtual keyboard size): a hand-edited inf, nan or far
// out-of-range value is brought into its slider's range with one log line
// per key, and the file itself is left as the user wrote it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/applog.h"
#include "config/config_load.h"
#include "core/machine/machine.h"
#include "corvina/app/app_state.h"
#include "corvina/app/config_setting.h"
#include "corvina/app/crt_config.h"
#include "gpu/crt_params.h"
#include "support/temp_dir.h"

namespace corvina {
namespace {

constexpr const char* kStartupRequiredTables = "[drives]\ndrive_b = false\n[debugger]\nkeyboard = false\n";

// Each setting as the user sees it: the range its slider offers and the
// built-in value, written out here rather than taken from the program, so a
// key wired to the wrong range or field shows.
struct StartupKey {
  const char* table;
  const char* key;
  float CrtSettings::*field;  // nullptr: the keyboard size
  float min;
  float max;
  float fallback;
  const char* min_text;
  const char* max_text;
  const char* fallback_text;
  float in_range;
  const char* in_range_text;
};

const StartupKey kStartupKeys[] = {
    {"crt", "mask_cell_px", &CrtSettings::mask_cell_px, 0.5f, 4.0f, 2.0f, "0.5", "4", "2", 3.25f, "3.25"},
    {"crt", "mask_min", &CrtSettings::mask_min, 0.0f, 1.0f, 0.6f, "0", "1", "0.6", 0.25f, "0.25"},
    {"crt", "mask_strength", &CrtSettings::mask_strength, 0.0f, 1.0f, 0.35f, "0", "1", "0.35", 0.75f, "0.75"},
    {"crt", "scanline_beam", &CrtSettings::scanline_beam, 1.0f, 24.0f, 9.0f, "1", "24", "9", 12.5f, "12.5"},
    {"crt", "scanline_strength", &CrtSettings::scanline_strength, 0.0f, 1.0f, 0.6f, "0", "1", "0.6", 0.125f,
     "0.125"},
    {"crt", "beam_bloom", &CrtSettings::beam_bloom, 0.05f, 1.0f, 0.66f, "0.05", "1", "0.66", 0.5f, "0.5"},
    {"crt", "bright_boost", &CrtSettings::bright_boost, 1.0f, 2.5f, 1.6f, "1", "2.5", "1.6", 2.25f, "2.25"},
    {"crt", "horizontal_blur", &CrtSettings::horizontal_blur, 0.0f, 1.0f, 0.65f, "0", "1", "0.65", 0.375f,
     "0.375"},
    {"crt", "pixels_per_scanline", &CrtSettings::pixels_per_scanline, 0.5f, 4.0f, 2.0f, "0.5", "4", "2", 3.5f,
     "3.5"},
    {"keyboard", "default_size_percent", nullptr, 0.1f, 1.0f, 0.33f, "0.1", "1", "0.33", 0.5f, "0.5"},
};

enum class Expect { Fallback, Min, Max, AsWritten };

struct StartupValue {
  std::optional<std::string> toml;  // nothing: the key is left out
  const char* logged_as;            // nullptr: no log line
  Expect expect;
};

const StartupValue kStartupValues[] = {
    {"inf", "inf", Expect::Fallback},        {"nan", "nan", Expect::Fallback},
    {"-inf", "-inf", Expect::Fallback},      {"1e9", "1000000000", Expect::Max},
    {"-5.0", "-5", Expect::Min},             {"", nullptr, Expect::AsWritten},  // the row's in-range value
    {std::nullopt, nullptr, Expect::Fallback},
};

// The front-end value of one key, taken as the program takes it at start.
float startup_value(const StartupKey& key, const Config& config) {
  if (key.field == nullptr) return keyboard_size_from_config(config.keyboard);
  return crt_settings_from_config(config.crt).*key.field;
}

TEST(SettingsFromConfig, EachValueIsBroughtIntoItsSlidersRange) {
  for (const StartupKey& key : kStartupKeys) {
    for (const StartupValue& value : kStartupValues) {
      const std::string written = value.toml ? (value.toml->empty() ? key.in_range_text : *value.toml) : "";
      SCOPED_TRACE(std::string(key.table) + "." + key.key + " = " + (value.toml ? written : "(absent)"));
      std::string text = std::string(kStartupRequiredTables) + "[" + key.table + "]\n";
      if (value.toml) text += std::string(key.key) + " = " + written + "\n";
      const ConfigResult<Config> parsed = parse_config_text(text);
      ASSERT_TRUE(parsed.ok());

      (void)take_log_messages();
      const float used = startup_value(key, parsed.value());
      const std::vector<std::string> log = take_log_messages();

      float expected = key.fallback;
      const char* used_text = key.fallback_text;
      if (value.expect == Expect::Min) expected = key.min, used_text = key.min_text;
      if (value.expect == Expect::Max) expected = key.max, used_text = key.max_text;
      if (value.expect == Expect::AsWritten) expected = key.in_range;
      EXPECT_EQ(used, expected);
      if (value.logged_as == nullptr) {
        EXPECT_EQ(log, std::vector<std::string>{});
      } else {
        const std::string line = std::string("Config: ") + key.table + "." + key.key + "=" + value.logged_as +
                                 " out of range (" + key.min_text + " to " + key.max_text + "), using " +
                                 used_text + ".";
        EXPECT_EQ(log, std::vector<std::string>{line});
      }
      if (key.field != nullptr) {
        // Only the key's own setting moves; the eight others keep their
        // built-in values.
        CrtSettings others = crt_settings_from_config(parsed.value().crt);
        others.*key.field = CrtSettings{}.*key.field;
        EXPECT_EQ(others, CrtSettings{});
        (void)take_log_messages();
      }
    }
  }
}

TEST(SettingsFromConfig, HostileCrtTableGivesAFiniteParameterBlockWithinRange) {
  const ConfigResult<Config> parsed = parse_config_text(std::string(kStartupRequiredTables) +
                                                        "[crt]\n"
                                                        "mask_cell_px = inf\n"
                                                        "mask_min = nan\n"
                                                        "mask_strength = -inf\n"
                                                        "scanline_beam = 1e9\n"
                                                        "scanline_strength = -5.0\n"
                                                        "beam_bloom = 0\n"
                                                        "bright_boost = -nan\n"
                                                        "horizontal_blur = 1e38\n"
                                                        "pixels_per_scanline = 0\n");
  ASSERT_TRUE(parsed.ok());
  (void)take_log_messages();
  const CrtParams params = make_crt_params(crt_settings_from_config(parsed.value().crt), 800, 600);
  EXPECT_EQ(take_log_messages().size(), 9u);  // one line per key

  const struct {
    const char* name;
    float value;
    float min;
    float max;
  } fields[] = {
      {"line_height", params.line_height, 0.5f, 4.0f},
      {"mask_cell_px", params.mask_cell_px, 0.5f, 4.0f},
      {"mask_min", params.mask_min, 0.0f, 1.0f},
      {"mask_strength", params.mask_strength, 0.0f, 1.0f},
      {"scanline_beam", params.scanline_beam, 1.0f, 24.0f},
      {"scanline_strength", params.scanline_strength, 0.0f, 1.0f},
      {"beam_bloom", params.beam_bloom, 0.05f, 1.0f},
      {"bright_boost", params.bright_boost, 1.0f, 2.5f},
      {"horizontal_blur", params.horizontal_blur, 0.0f, 1.0f},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(std::isfinite(f.value)) << f.value;
    EXPECT_GE(f.value, f.min);
    EXPECT_LE(f.value, f.max);
  }
  EXPECT_EQ(params.source_size[0], 800.0f);
  EXPECT_EQ(params.source_size[1], 600.0f);
}

std::string startup_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SettingsFromConfig, StartingLeavesTheFileAsWritten) {
  test::TempHome home;
  const std::string text = std::string(kStartupRequiredTables) +
                           "# hand-edited\n"
                           "[crt]\n"
                           "beam_bloom = inf\n"
                           "mask_min = nan\n"
                           "enabled_at_startup = true\n"
                           "[keyboard]\n"
                           "default_size_percent = -5.0\n";
  std::filesystem::create_directories(home.config_file().parent_path());
  {
    std::ofstream out(home.config_file(), std::ios::binary);
    out << text;
  }
  const std::filesystem::file_time_type written_at = std::filesystem::last_write_time(home.config_file());
  (void)take_log_messages();

  // What start-up does with the file: the machine loads it, the main loop's
  // state takes the keyboard size, the renderer gets the CRT settings.
  const AppState state(build_machine(), std::nullopt, false);
  const CrtSettings crt = crt_settings_from_config(state.machine.config.crt);

  EXPECT_EQ(state.keyboard_size, 0.1f);
  EXPECT_EQ(crt.beam_bloom, 0.66f);
  EXPECT_EQ(crt.mask_min, 0.6f);
  EXPECT_EQ(take_log_messages(), (std::vector<std::string>{
                                     "Config: keyboard.default_size_percent=-5 out of range (0.1 to 1), using 0.1.",
                                     "Config: crt.mask_min=nan out of range (0 to 1), using 0.6.",
                                     "Config: crt.beam_bloom=inf out of range (0.05 to 1), using 0.66.",
                                 }));
  // The machine's copy keeps what the file says; only the values in use
  // were made safe.
  EXPECT_TRUE(std::isinf(*state.machine.config.crt.beam_bloom));
  EXPECT_EQ(startup_file_bytes(home.config_file()), text);
  EXPECT_EQ(std::filesystem::last_write_time(home.config_file()), written_at);
}

}  // namespace
}  // namespace corvina
