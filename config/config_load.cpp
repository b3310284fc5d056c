// The one file that includes toml++. It is used header-only, with the TOML 1.1
// additions switched on (multi-line inline tables, \e and \xHH escapes,
// optional seconds) and without exceptions: a parse failure is a value.
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_UNRELEASED_FEATURES 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "config/config_load.h"
#include "config/file_io.h"
#include "config/paths.h"
#include "config/toml_guard.h"
#include "config/toml_probe.h"

namespace corvina {
namespace {

// Reading one table. Every reader returns false when the key holds a value of
// the wrong TOML type, which rejects the whole file. The checks are exact:
// toml++ would happily convert between integers, floats and booleans.
class TableReader {
 public:
  explicit TableReader(const toml::table* table) : table_(table) {}

  const toml::node* find(std::string_view key) const {
    return table_ == nullptr ? nullptr : table_->get(key);
  }

  bool read_bool(std::string_view key, bool& out) const {
    const toml::node* node = find(key);
    if (node == nullptr) return true;
    if (!node->is_boolean()) return false;
    out = node->as_boolean()->get();
    return true;
  }

  bool read_bool(std::string_view key, std::optional<bool>& out) const {
    if (find(key) == nullptr) return true;
    bool value = false;
    if (!read_bool(key, value)) return false;
    out = value;
    return true;
  }

  bool read_text(std::string_view key, std::optional<std::string>& out) const {
    const toml::node* node = find(key);
    if (node == nullptr) return true;
    if (!node->is_string()) return false;
    out = node->as_string()->get();
    return true;
  }

  // A float, inf and nan included, or an integer, each rounded to the
  // nearest 32-bit float.
  bool read_float(std::string_view key, std::optional<float>& out) const {
    const toml::node* node = find(key);
    if (node == nullptr) return true;
    if (node->is_floating_point()) {
      out = static_cast<float>(node->as_floating_point()->get());
      return true;
    }
    if (node->is_integer()) {
      out = static_cast<float>(node->as_integer()->get());
      return true;
    }
    return false;
  }

  bool read_u32(std::string_view key, uint32_t& out) const {
    const toml::node* node = find(key);
    if (node == nullptr) return true;
    if (!node->is_integer()) return false;
    const int64_t value = node->as_integer()->get();
    if (value < 0 || value > int64_t{std::numeric_limits<uint32_t>::max()}) return false;
    out = static_cast<uint32_t>(value);
    return true;
  }

 private:
  const toml::table* table_;
};

// Finds one of the ten tables. A missing name gives a reader over nothing;
// the name holding anything but a table (a number, an array, a date) fails.
bool table_at(const toml::table& root, std::string_view name, const toml::table*& out) {
  const toml::node* node = root.get(name);
  if (node == nullptr) {
    out = nullptr;
    return true;
  }
  out = node->as_table();
  return out != nullptr;
}

bool read_config(const toml::table& root, Config& config) {
  const toml::table* t = nullptr;

  // The two required tables, each with its required key.
  if (!table_at(root, "drives", t) || t == nullptr || t->get("drive_b") == nullptr) return false;
  if (!TableReader(t).read_bool("drive_b", config.drives.drive_b)) return false;

  if (!table_at(root, "debugger", t) || t == nullptr || t->get("keyboard") == nullptr) return false;
  {
    const TableReader r(t);
    if (!r.read_bool("keyboard", config.debugger.keyboard) ||
        !r.read_bool("audio", config.debugger.audio)) {
      return false;
    }
  }

  if (!table_at(root, "file", t)) return false;
  {
    const TableReader r(t);
    if (!r.read_text("dsk_path", config.file.dsk_path) ||
        !r.read_text("cdt_path", config.file.cdt_path) ||
        !r.read_text("sna_path", config.file.sna_path)) {
      return false;
    }
  }

  if (!table_at(root, "display", t)) return false;
  {
    const TableReader r(t);
    if (!r.read_text("default_zoom", config.display.default_zoom) ||
        !r.read_bool("show_disk_access_indicator", config.display.show_disk_access_indicator)) {
      return false;
    }
  }

  if (!table_at(root, "memory", t)) return false;
  if (!TableReader(t).read_u32("extra_ram_banks", config.memory.extra_ram_banks)) return false;

  if (!table_at(root, "rom", t)) return false;
  {
    const TableReader r(t);
    if (!r.read_text("system", config.rom.system) || !r.read_text("basic", config.rom.basic) ||
        !r.read_text("amsdos", config.rom.amsdos) ||
        !r.read_text("diagnostic_upper", config.rom.diagnostic_upper)) {
      return false;
    }
  }

  if (!table_at(root, "crt", t)) return false;
  {
    const TableReader r(t);
    CrtConfig& crt = config.crt;
    if (!r.read_float("mask_cell_px", crt.mask_cell_px) ||
        !r.read_float("mask_min", crt.mask_min) ||
        !r.read_float("mask_strength", crt.mask_strength) ||
        !r.read_float("scanline_beam", crt.scanline_beam) ||
        !r.read_float("scanline_strength", crt.scanline_strength) ||
        !r.read_float("beam_bloom", crt.beam_bloom) ||
        !r.read_float("bright_boost", crt.bright_boost) ||
        !r.read_float("horizontal_blur", crt.horizontal_blur) ||
        !r.read_float("pixels_per_scanline", crt.pixels_per_scanline) ||
        !r.read_bool("enabled_at_startup", crt.enabled_at_startup)) {
      return false;
    }
  }

  if (!table_at(root, "keyboard", t)) return false;
  if (!TableReader(t).read_float("default_size_percent", config.keyboard.default_size_percent)) {
    return false;
  }

  if (!table_at(root, "mouse", t)) return false;
  if (!TableReader(t).read_bool("enabled", config.mouse.enabled)) return false;

  if (!table_at(root, "audio", t)) return false;
  {
    const TableReader r(t);
    if (!r.read_float("volume", config.audio.volume) ||
        !r.read_float("tape_amplitude", config.audio.tape_amplitude)) {
      return false;
    }
  }
  return true;
}

// Parses a TOML document; nothing on any failure. toml++ checks UTF-8 too,
// but callers that must tell bad encoding apart check it first.
std::optional<toml::table> parse_document(std::string_view text) {
  if (!toml_text_is_safe(text)) return std::nullopt;
  try {
    toml::parse_result result = toml::parse(text);
    if (!result) return std::nullopt;
    return std::move(result).table();
  } catch (const std::exception&) {
    // Only allocation failure can get here with exceptions off in toml++.
    return std::nullopt;
  }
}

RequiredTable probe(const toml::table& root, std::string_view name, std::string_view key) {
  const toml::node* node = root.get(name);
  if (node == nullptr) return RequiredTable::Absent;
  const toml::table* table = node->as_table();
  if (table == nullptr) return RequiredTable::NotATable;
  return table->get(key) != nullptr ? RequiredTable::WithKey : RequiredTable::WithoutKey;
}

}  // namespace

ConfigResult<Config> parse_config_text(std::string_view text) {
  const std::optional<toml::table> root = parse_document(text);
  if (!root) return ConfigError::BadFormat;
  Config config;
  if (!read_config(*root, config)) return ConfigError::BadFormat;
  return config;
}

ConfigResult<Config> load_config() {
  const auto path = config_file_path();
  if (!path) return ConfigError::CantLoad;
  const FileText file = read_whole_file(*path);
  if (file.outcome != ReadOutcome::Ok || !is_valid_utf8(file.bytes)) {
    return ConfigError::Io;
  }
  return parse_config_text(file.bytes);
}

std::optional<RequiredTables> probe_required_tables(std::string_view text) {
  const std::optional<toml::table> root = parse_document(text);
  if (!root) return std::nullopt;
  return RequiredTables{probe(*root, "drives", "drive_b"), probe(*root, "debugger", "keyboard")};
}

}  // namespace corvina
