// The configuration record: the in-memory form of config.toml, one member
// record per TOML table, each holding that table's keys in file order.
//
// The record keeps exactly what the file says. An optional key the file leaves
// out stays std::nullopt here, and the code that uses the key applies its own
// default (the comment on each key names the value it falls back to). Only
// debugger.audio, memory.extra_ram_banks and mouse.enabled carry a default in
// the record itself. A default-constructed Config is what the program runs on
// when the file is missing or invalid: every optional key absent, every bool
// false, no extra RAM.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/result.h"

namespace corvina {

// [drives]: required in the file.
struct DriveConfig {
  bool drive_b = false;  // required key: drive B usable at start
};

// [debugger]: required in the file.
struct Debugger {
  bool keyboard = false;  // required key: status report shows the key matrix
  bool audio = false;     // once-a-second audio statistics line
};

// [file]: directories searched for bare media names; "~" is expanded on use.
struct FileConfig {
  std::optional<std::string> dsk_path;  // absent: disk names used unchanged
  std::optional<std::string> cdt_path;  // absent: tape names used unchanged
  std::optional<std::string> sna_path;  // absent: SNA in the data directory
};

struct DisplayConfig {
  // "x1", "x2", "x3" or "fullscreen", compared exactly; absent: "x1".
  std::optional<std::string> default_zoom;
  std::optional<bool> show_disk_access_indicator;  // absent: true
};

struct MemoryConfig {
  // Extra 64 KB banks; the memory model caps it at 56 when it builds.
  uint32_t extra_ram_banks = 0;
};

// [rom]: full paths of the ROM images; "~" is expanded on use. Absent keys
// mean the file of that name in the ROM directory.
struct RomConfig {
  std::optional<std::string> system;            // "OS6128-AZERTY.rom"
  std::optional<std::string> basic;             // "BASIC1-1-AZERTY.ROM"
  std::optional<std::string> amsdos;            // "AMSDOS.ROM"
  std::optional<std::string> diagnostic_upper;  // "AmstradDiagUpper.rom"
};

// [crt]: the CRT shader settings at start; no range check at load.
struct CrtConfig {
  std::optional<float> mask_cell_px;         // absent: 2.0
  std::optional<float> mask_min;             // absent: 0.6
  std::optional<float> mask_strength;        // absent: 0.35
  std::optional<float> scanline_beam;        // absent: 9.0
  std::optional<float> scanline_strength;    // absent: 0.6
  std::optional<float> beam_bloom;           // absent: 0.66
  std::optional<float> bright_boost;         // absent: 1.6
  std::optional<float> horizontal_blur;      // absent: 0.65
  std::optional<float> pixels_per_scanline;  // absent: 2.0
  std::optional<bool> enabled_at_startup;    // absent: false
};

struct KeyboardConfig {
  // Virtual keyboard size as a fraction (0.1 to 1.0 from the panel), not a
  // percentage despite the name; absent: 0.33.
  std::optional<float> default_size_percent;
};

struct MouseConfig {
  bool enabled = false;  // mouse interface on at start
};

struct AudioConfig {
  std::optional<float> volume;          // absent: 0.5; clamped to 0..1 by the machine
  std::optional<float> tape_amplitude;  // absent: the sound generator's 0.1
};

struct Config {
  DriveConfig drives;
  Debugger debugger;
  FileConfig file;
  DisplayConfig display;
  MemoryConfig memory;
  RomConfig rom;
  CrtConfig crt;
  KeyboardConfig keyboard;
  MouseConfig mouse;
  AudioConfig audio;
};

// The error of every configuration and snapshot-directory operation. Callers
// show only its text (config_error_message), after a colon in their own line.
enum class ConfigError {
  CantLoad,   // "Can't load config file": no home directory
  BadFormat,  // "Bad config file format": not TOML, or does not fit Config
  Io,         // "I/O Error": a file or directory could not be read or written
};

std::string_view config_error_message(ConfigError error);

// A value or a ConfigError: callers and tests need the kind, not only its
// text.
template <class T>
using ConfigResult = Result<T, ConfigError>;

}  // namespace corvina
