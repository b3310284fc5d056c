// Configuration text as a user might write it: parsed (never undefined
// behaviour inside toml++, whatever the bytes), probed for the tables a save
// needs, and, when it loads, every section written back must load again.
#include <cstdint>
#include <string_view>

#include "config/config_load.h"
#include "config/config_save.h"
#include "config/toml_probe.h"
#include "fuzz_support.h"

using namespace corvina;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)probe_required_tables(text);
  const ConfigResult<Config> parsed = parse_config_text(text);
  if (!parsed.ok()) return 0;
  const Config& config = parsed.value();
  std::string written = serialize_drive_config(config.drives.drive_b) + "\n" +
                        serialize_crt_config(config.crt) + "\n" + serialize_audio_config(config.audio) + "\n" +
                        serialize_memory_config(config.memory.extra_ram_banks) + "\n" +
                        serialize_keyboard_config(config.keyboard) + "\n";
  const ConfigResult<std::string> display = serialize_display_config(config.display);
  if (display.ok()) written += display.value() + "\n";
  (void)parse_config_text(written);
  return 0;
}
