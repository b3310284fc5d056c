#include "config/config_save.h"

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <vector>

#include "base/text_format.h"
#include "base/utf8.h"
#include "config/config_load.h"
#include "config/file_io.h"
#include "config/paths.h"
#include "config/toml_probe.h"
#include "config/toml_values.h"

namespace fs = std::filesystem;

namespace corvina {
namespace {

void add_line(std::string& body, std::string_view key, const std::string& value) {
  body.append(key);
  body += " = ";
  body += value;
  body += '\n';
}

std::string bool_text(bool value) { return value ? "true" : "false"; }

void add_float(std::string& body, std::string_view key, const std::optional<float>& value) {
  if (value) add_line(body, key, format_toml_float(*value));
}

void add_bool(std::string& body, std::string_view key, const std::optional<bool>& value) {
  if (value) add_line(body, key, bool_text(*value));
}

// Unicode White_Space, the set a hand-edited header line may be padded with.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The code point that starts at `start` and its length in bytes; the text is
// known to be UTF-8.
char32_t decode_at(std::string_view s, size_t start, size_t* length) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = b(start);
  if (lead < 0x80) {
    *length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    *length = 2;
    return ((lead & 0x1Fu) << 6) | (b(start + 1) & 0x3Fu);
  }
  if (lead < 0xF0) {
    *length = 3;
    return ((lead & 0x0Fu) << 12) | ((b(start + 1) & 0x3Fu) << 6) | (b(start + 2) & 0x3Fu);
  }
  *length = 4;
  return ((lead & 0x07u) << 18) | ((b(start + 1) & 0x3Fu) << 12) | ((b(start + 2) & 0x3Fu) << 6) |
         (b(start + 3) & 0x3Fu);
}

std::string_view trim_end(std::string_view s) {
  while (!s.empty()) {
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80) --start;
    size_t length = 0;
    if (!is_white_space(decode_at(s, start, &length))) break;
    s = s.substr(0, start);
  }
  return s;
}

std::string_view trim(std::string_view s) {
  s = trim_end(s);
  while (!s.empty()) {
    size_t length = 0;
    if (!is_white_space(decode_at(s, 0, &length))) break;
    s.remove_prefix(length);
  }
  return s;
}

// Lines split at line feeds; a carriage return before a line feed goes with
// it, a final line feed does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Drops every copy of `header` with the lines under it, up to the next line
// that starts a table; keeps everything else in order, minus trailing blanks.
std::vector<std::string_view> remove_table(const std::vector<std::string_view>& lines,
                                           std::string_view header) {
  std::vector<std::string_view> kept;
  bool skipping = false;
  for (std::string_view line : lines) {
    const std::string_view trimmed = trim(line);
    if (trimmed == header) {
      skipping = true;
    } else if (skipping && !trimmed.empty() && trimmed.front() == '[') {
      skipping = false;
      kept.push_back(line);
    } else if (!skipping) {
      kept.push_back(line);
    }
  }
  while (!kept.empty() && trim(kept.back()).empty()) kept.pop_back();
  return kept;
}

std::string table_block(std::string_view name, std::string_view body) {
  return format("[{}]\n{}\n", name, trim_end(body));
}

// The kept lines, one blank line, then the blocks separated by blank lines.
std::string compose(const std::vector<std::string>& lines, const std::vector<std::string>& blocks) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  for (const std::string& block : blocks) {
    // Kept lines carry no final line feed and each block ends with one, so
    // both separators below leave exactly one blank line.
    if (!text.empty()) text += text.back() == '\n' ? "\n" : "\n\n";
    text += block;
  }
  return text;
}

struct RequiredKey {
  std::string_view table;
  std::string_view key_line;
};

// Makes sure the composed file holds a required table with its key. A table
// that is missing is added as its own block; one that lacks the key gets the
// key under its header line. Anything else is left for the final check.
void add_required(std::vector<std::string>& lines, std::vector<std::string>& blocks,
                  RequiredTable state, const RequiredKey& required) {
  const std::string header = format("[{}]", required.table);
  if (state == RequiredTable::WithoutKey) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (trim(lines[i]) == header) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     std::string(required.key_line));
        return;
      }
    }
  }
  if (state == RequiredTable::Absent || state == RequiredTable::WithoutKey) {
    blocks.insert(blocks.end() - 1, table_block(required.table, required.key_line));
  }
}

}  // namespace

std::string serialize_crt_config(const CrtConfig& crt) {
  std::string body;
  add_float(body, "mask_cell_px", crt.mask_cell_px);
  add_float(body, "mask_min", crt.mask_min);
  add_float(body, "mask_strength", crt.mask_strength);
  add_float(body, "scanline_beam", crt.scanline_beam);
  add_float(body, "scanline_strength", crt.scanline_strength);
  add_float(body, "beam_bloom", crt.beam_bloom);
  add_float(body, "bright_boost", crt.bright_boost);
  add_float(body, "horizontal_blur", crt.horizontal_blur);
  add_float(body, "pixels_per_scanline", crt.pixels_per_scanline);
  add_bool(body, "enabled_at_startup", crt.enabled_at_startup);
  return body;
}

std::string serialize_audio_config(const AudioConfig& audio) {
  std::string body;
  add_float(body, "volume", audio.volume);
  add_float(body, "tape_amplitude", audio.tape_amplitude);
  return body;
}

std::string serialize_drive_config(bool drive_b) {
  std::string body;
  add_line(body, "drive_b", bool_text(drive_b));
  return body;
}

std::string serialize_mouse_config(bool enabled) {
  std::string body;
  add_line(body, "enabled", bool_text(enabled));
  return body;
}

std::string serialize_memory_config(uint32_t extra_ram_banks) {
  std::string body;
  add_line(body, "extra_ram_banks", std::to_string(extra_ram_banks));
  return body;
}

ConfigResult<std::string> serialize_display_config(const DisplayConfig& display) {
  std::string body;
  if (display.default_zoom) {
    const auto text = format_toml_string(*display.default_zoom);
    if (!text) return ConfigError::BadFormat;
    add_line(body, "default_zoom", *text);
  }
  add_bool(body, "show_disk_access_indicator", display.show_disk_access_indicator);
  return body;
}

std::string serialize_keyboard_config(const KeyboardConfig& keyboard) {
  std::string body;
  add_float(body, "default_size_percent", keyboard.default_size_percent);
  return body;
}

ConfigResult<void> save_crt_section(const CrtConfig& crt) {
  return save_config_section("crt", serialize_crt_config(crt));
}

ConfigResult<void> save_audio_section(const AudioConfig& audio) {
  return save_config_section("audio", serialize_audio_config(audio));
}

ConfigResult<void> save_drives_section(bool drive_b) {
  return save_config_section("drives", serialize_drive_config(drive_b));
}

ConfigResult<void> save_mouse_section(bool enabled) {
  return save_config_section("mouse", serialize_mouse_config(enabled));
}

ConfigResult<void> save_memory_section(uint32_t extra_ram_banks) {
  return save_config_section("memory", serialize_memory_config(extra_ram_banks));
}

ConfigResult<void> save_display_section(const DisplayConfig& display) {
  const ConfigResult<std::string> body = serialize_display_config(display);
  if (!body) return body.error();
  return save_config_section("display", body.value());
}

ConfigResult<void> save_keyboard_section(const KeyboardConfig& keyboard) {
  return save_config_section("keyboard", serialize_keyboard_config(keyboard));
}

ConfigResult<void> save_config_section(std::string_view name, std::string_view body) {
  const auto path = config_file_path();
  if (!path) return ConfigError::CantLoad;

  std::error_code error;
  fs::create_directories(path->parent_path(), error);
  if (error) return ConfigError::Io;

  const FileText old = read_whole_file(*path);
  if (old.outcome == ReadOutcome::Failed) return ConfigError::Io;
  std::string_view old_text = old.bytes;
  if (!is_valid_utf8(old_text)) return ConfigError::Io;
  // A byte-order mark (left by some Windows editors) is not kept: it would
  // hide a table header on the first line from the line test below.
  if (old_text.starts_with("\xEF\xBB\xBF")) old_text.remove_prefix(3);

  const std::string header = format("[{}]", name);
  std::vector<std::string> lines;
  for (std::string_view line : remove_table(split_lines(old_text), header)) {
    lines.emplace_back(line);
  }
  std::vector<std::string> blocks{table_block(name, body)};

  // A file the program wrote must load at the next start, so the two tables
  // every valid file needs are added when the composed text lacks them.
  const std::optional<RequiredTables> required = probe_required_tables(compose(lines, blocks));
  if (!required) return ConfigError::BadFormat;
  add_required(lines, blocks, required->drives, {"drives", "drive_b = false"});
  add_required(lines, blocks, required->debugger, {"debugger", "keyboard = false"});

  // The line test above sees only "[name]" headers; a table written another
  // way (inline, dotted keys, a comment after the header) would now be
  // defined twice. Such a file, or one that is already broken, is refused
  // rather than written in a form that would be rejected at the next start.
  const std::string text = compose(lines, blocks);
  if (!parse_config_text(text)) return ConfigError::BadFormat;

  if (!replace_file(*path, text)) return ConfigError::Io;
  return {};
}

}  // namespace corvina
