#include "corvina/app/app_main.h"

#include <ostream>

#include "base/applog.h"
#include "base/text_format.h"
#include "config/paths.h"
#include "core/machine/roms.h"
#include "core/machine/tape.h"
#include "core/media/disk_media.h"
#include "core/media/snapshot.h"
#include "corvina/app/command_line.h"

namespace corvina {
namespace {

// Each failure is one log line; the machine starts without that medium.
void insert_command_line_media(Machine& machine, const CommandLine& line) {
  if (line.disk) {
    const auto inserted = insert_disk_a(machine, *line.disk);
    if (!inserted.ok()) log_message(format("Can't load disk '{}': {}", *line.disk, inserted.error().message));
  }
  if (line.tape) {
    const std::string path = resolve_tape_path(machine.config.file, *line.tape);
    const auto loaded = machine.tape.with([&](TapeDeck& deck) { return load_tape_file(deck, path); });
    if (!loaded.ok()) log_message(format("Can't load tape '{}': {}", *line.tape, loaded.error().message));
  }
  // After the disk and the tape: the snapshot's power cycle re-inserts them.
  if (line.snapshot) {
    const std::string path = resolve_snapshot_load_path(machine.config.file, *line.snapshot);
    const auto loaded = read_snapshot_file(machine, path);
    if (!loaded.ok()) log_message(format("Can't load snapshot '{}': {}", *line.snapshot, loaded.error().message));
  }
}

std::optional<Autotype> command_line_autotype(const std::optional<std::string>& autocmd) {
  if (!autocmd) return std::nullopt;
  std::string text = *autocmd;
  // The typed command is entered, as a person would end it with Return.
  if (!text.ends_with('\n')) text.push_back('\n');
  return parse_autotype_text(text);
}

}  // namespace

std::string fatal_error_line(std::string_view text) {
  std::string line = "Error: \"";
  for (const char c : text) {
    switch (c) {
      case '"': line += "\\\""; break;
      case '\\': line += "\\\\"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          line += format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          line.push_back(c);
        }
    }
  }
  line += "\"\n";
  return line;
}

int app_main(std::span<const std::string> args, const MainLoopFunction& run_loop, std::ostream& error_stream) {
  log_message("=== Amstrad CPC 6128 ===");
  const CommandLine line = parse_command_line(args);

  Machine machine = build_machine();
  machine.diag_rom_enabled = line.diag ? 1 : 0;
  bool roms_missing = false;
  if (const Result<void> roms = load_roms(machine); !roms.ok()) {
    // The loader's error names the file and why it failed; the user is then
    // offered the installer. The files load in order, the diagnostic ROM
    // last: with AMSDOS in place, only the diagnostic ROM can have failed,
    // and "No ROMs found" would send the user hunting for the wrong files.
    log_message(roms.error().message);
    const bool only_diagnostic = machine.memory.rom_slot_present[AMSDOS_ROM_SLOT] != 0;
    log_message(std::string(only_diagnostic ? MISSING_DIAGNOSTIC_ROM_LINE : MISSING_ROMS_LINE));
    roms_missing = true;
  }
  insert_command_line_media(machine, line);
  std::optional<Autotype> autotype = command_line_autotype(line.autocmd);

  const Result<void> result = run_loop(std::move(machine), std::move(autotype), roms_missing);
  if (!result.ok()) {
    error_stream << fatal_error_line(result.error().message) << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace corvina
