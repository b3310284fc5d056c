/*
 * Writes and reads test files, and turns a loaded Config into a sorted "table.key=type:value" text
 * so that two readers of the same TOML can be compared line for line. dump_config passes each
 * record field through Dump, which skips unset optionals and sorts its lines. dump_with_python
 * writes the embedded Python script beside the first file and runs it once over all files through
 * a shell pipe. It then splits the output on separator lines into one dump per file. Both sides
 * write floats as their 32-bit pattern and quote text the same way, so equal dumps mean the values
 * are equal bit for bit.
 */
#include "config_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "base/text_format.h"

namespace fs = std::filesystem;

namespace corvina::test {

// Creates the parent directories first, so tests can write into nested paths under a fresh temp
// directory. The CHECK on good() catches a failed open or write.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  CHECK(out.good());
}

// Binary mode on both the write and the read keeps bytes unchanged, so a round trip returns
// exactly what was written. A file that cannot be opened yields an empty string, because the
// buffer supplies no characters.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // The unsigned copy keeps bytes above 0x7F from comparing as negative; a negative value would
    // pass the below-0x20 test and be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      out += format("\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// NaN gets a fixed word because NaNs can differ in their bit patterns. Every other value,
// including -0.0 and the infinities, is written as its exact pattern; for example, 1.0f gives
// float:3f800000.
std::string float_text(float value) {
  if (std::isnan(value)) return "float:nan";
  return format("float:{:08x}", std::bit_cast<uint32_t>(value));
}

// Keeps one line per field that is present and sorts the lines in text(). The output order
// therefore does not depend on the order of add calls, and it matches the script's sorted output.
class Dump {
 public:
  void add(std::string_view key, bool value) { lines_.push_back(format("{}=bool:{}", key, value)); }
  void add(std::string_view key, uint32_t value) { lines_.push_back(format("{}=int:{}", key, value)); }
  // An unset optional adds no line at all, so a key the record lacks is also missing from the
  // dump, just as the script omits keys the file lacks.
  void add(std::string_view key, const std::optional<bool>& value) {
    if (value) add(key, *value);
  }
  void add(std::string_view key, const std::optional<float>& value) {
    if (value) lines_.push_back(format("{}={}", key, float_text(*value)));
  }
  void add(std::string_view key, const std::optional<std::string>& value) {
    if (value) lines_.push_back(format("{}=str:{}", key, json_quote(*value)));
  }
  // Sorts lines_ in place. Each line, including the last, ends with '\n', which matches the output
  // of Python's print. An empty record gives an empty string.
  std::string text() {
    std::sort(lines_.begin(), lines_.end());
    std::string out;
    for (const auto& line : lines_) out += line + "\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

// The same format as Dump, written in Python. Keys outside the record are left
// out; the three keys the record always holds get their defaults when the
// file leaves them out, as dump_config always prints them.
constexpr const char* kPythonDump = R"PY(
import json, math, struct, sys, tomllib
known = {
 'drives': ['drive_b'], 'debugger': ['keyboard', 'audio'],
 'file': ['dsk_path', 'cdt_path', 'sna_path'],
 'display': ['default_zoom', 'show_disk_access_indicator'],
 'memory': ['extra_ram_banks'], 'rom': ['system', 'basic', 'amsdos', 'diagnostic_upper'],
 'crt': ['mask_cell_px', 'mask_min', 'mask_strength', 'scanline_beam', 'scanline_strength',
         'beam_bloom', 'bright_boost', 'horizontal_blur', 'pixels_per_scanline', 'enabled_at_startup'],
 'keyboard': ['default_size_percent'], 'mouse': ['enabled'], 'audio': ['volume', 'tape_amplitude'],
}
defaults = {'debugger.audio': False, 'mouse.enabled': False, 'memory.extra_ram_banks': 0}
def text(v):
    if isinstance(v, bool): return 'bool:' + ('true' if v else 'false')
    if isinstance(v, int): return 'int:' + str(v)
    if isinstance(v, float):
        if math.isnan(v): return 'float:nan'
        return 'float:%08x' % struct.unpack('<I', struct.pack('<f', v))[0]
    if isinstance(v, str):
        q = ''.join('\\' + c if c in '"\\' else ('\\u%04x' % ord(c) if ord(c) < 0x20 or ord(c) == 0x7f else c) for c in v)
        return 'str:"' + q + '"'
    return 'other:' + repr(v)
for path in sys.argv[1:]:
    try:
        doc = tomllib.load(open(path, 'rb'))
        out = []
        for table, keys in known.items():
            t = doc.get(table, {})
            for key in keys:
                name = table + '.' + key
                if key in t: out.append(name + '=' + text(t[key]))
                elif name in defaults: out.append(name + '=' + text(defaults[name]))
        for line in sorted(out): print(line)
    except Exception as e:
        print('error: ' + str(e))
    print('\x1e')
)PY";

}  // namespace

// A field added here but missing from the script's known table would appear only on the C++ side,
// so the two key lists must change together.
std::string dump_config(const Config& c) {
  Dump d;
  d.add("drives.drive_b", c.drives.drive_b);
  d.add("debugger.keyboard", c.debugger.keyboard);
  d.add("debugger.audio", c.debugger.audio);
  d.add("file.dsk_path", c.file.dsk_path);
  d.add("file.cdt_path", c.file.cdt_path);
  d.add("file.sna_path", c.file.sna_path);
  d.add("display.default_zoom", c.display.default_zoom);
  d.add("display.show_disk_access_indicator", c.display.show_disk_access_indicator);
  d.add("memory.extra_ram_banks", c.memory.extra_ram_banks);
  d.add("rom.system", c.rom.system);
  d.add("rom.basic", c.rom.basic);
  d.add("rom.amsdos", c.rom.amsdos);
  d.add("rom.diagnostic_upper", c.rom.diagnostic_upper);
  d.add("crt.mask_cell_px", c.crt.mask_cell_px);
  d.add("crt.mask_min", c.crt.mask_min);
  d.add("crt.mask_strength", c.crt.mask_strength);
  d.add("crt.scanline_beam", c.crt.scanline_beam);
  d.add("crt.scanline_strength", c.crt.scanline_strength);
  d.add("crt.beam_bloom", c.crt.beam_bloom);
  d.add("crt.bright_boost", c.crt.bright_boost);
  d.add("crt.horizontal_blur", c.crt.horizontal_blur);
  d.add("crt.pixels_per_scanline", c.crt.pixels_per_scanline);
  d.add("crt.enabled_at_startup", c.crt.enabled_at_startup);
  d.add("keyboard.default_size_percent", c.keyboard.default_size_percent);
  d.add("mouse.enabled", c.mouse.enabled);
  d.add("audio.volume", c.audio.volume);
  d.add("audio.tape_amplitude", c.audio.tape_amplitude);
  return d.text();
}

// Needs at least one path. The script is written next to the first file and removed once its
// output is read. Standard error is merged into the pipe, so a Python traceback or a failed start
// lands in the text. PYTHONIOENCODING=utf-8 lets the script print non-ASCII text.
std::vector<std::string> dump_with_python(const std::vector<fs::path>& paths) {
  CHECK(!paths.empty());
  const fs::path script = paths.front().parent_path() / "dump_config.py";
  write_text(script, kPythonDump);
  std::string command = format("PYTHONIOENCODING=utf-8 python3 '{}'", script.string());
  for (const fs::path& path : paths) command += format(" '{}'", path.string());
  command += " 2>&1";
  // popen runs the command through the shell. The deleter is pclose, which waits for the child to
  // exit.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  CHECK(pipe != nullptr);
  std::string out;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
  fs::remove(script);

  std::vector<std::string> dumps;
  size_t start = 0;
  // The script prints the 0x1E separator after each file's output, and print adds a newline, so
  // each "\x1e\n" closes one dump; text after the last separator is dropped. For example, for two
  // files the output "a=int:1\n\x1e\n\x1e\n" gives {"a=int:1\n", ""}.
  for (size_t end = out.find("\x1e\n"); end != std::string::npos; end = out.find("\x1e\n", start)) {
    dumps.push_back(out.substr(start, end - start));
    start = end + 2;
  }
  // If the count differs, for example because the script crashed before finishing, every entry
  // becomes the whole raw output. A comparing test then fails and shows what Python printed.
  if (dumps.size() != paths.size()) dumps.assign(paths.size(), "python failed: " + out);
  return dumps;
}

}  // namespace corvina::test
