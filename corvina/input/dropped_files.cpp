/*
 * Works out what kind of file was dropped from the last four characters of its path, lower-cased,
 * and passes it to the snapshot, drive-A disk or tape loader. Either the success line or the error
 * text is logged and returned to the caller. handle_drop_event takes ownership of SDL's copy of
 * the path before any check, then calls load_dropped_file only for drops on the main window.
 */
#include "corvina/input/dropped_files.h"

#include <SDL2/SDL_stdinc.h>

#include <memory>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/machine/machine.h"
#include "core/machine/tape.h"
#include "core/media/disk_media.h"
#include "core/media/snapshot.h"

namespace corvina {

namespace {

enum class DroppedKind { Snapshot, Disk, Tape, Unknown };

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Paths shorter than four characters have no extension to match. For example, "GAME.SNA" ends in
// ".SNA", which lowers to ".sna" and gives Snapshot. Bytes outside A-Z pass through unchanged.
DroppedKind dropped_kind(std::string_view path) {
  if (path.size() < 4) return DroppedKind::Unknown;
  std::string ending(path.substr(path.size() - 4));
  for (char& c : ending) c = ascii_lower(c);
  if (ending == ".sna") return DroppedKind::Snapshot;
  if (ending == ".dsk") return DroppedKind::Disk;
  if (ending == ".cdt") return DroppedKind::Tape;
  return DroppedKind::Unknown;
}

}  // namespace

std::string load_dropped_file(Machine& machine, std::string_view path) {
  // Starts as the failure, so the Unknown case falls straight through to the error branch with
  // this text.
  Result<void> result = make_error(format("Unrecognized file type: {}", path));
  std::string success;
  switch (dropped_kind(path)) {
    case DroppedKind::Snapshot:
      result = load_snapshot_file(machine, path);
      success = format("Snapshot loaded: {}", path);
      break;
    case DroppedKind::Disk:
      result = insert_disk_a(machine, path);
      success = format("Disk inserted: {}", path);
      break;
    case DroppedKind::Tape:
      result = insert_tape(machine, std::string(path));
      success = format("Tape inserted: {}", path);
      break;
    case DroppedKind::Unknown:
      break;
  }
  if (!result.ok()) {
    log_message(format("Drag-and-drop load failed: {}", result.error().message));
    return result.error().message;
  }
  log_message(success);
  return success;
}

std::optional<std::string> handle_drop_event(Machine& machine, const SDL_Event& event, uint32_t main_window_id) {
  if (event.type != SDL_DROPFILE) return std::nullopt;
  // SDL hands over a copy of the path that the receiver frees.
  const std::unique_ptr<char, decltype(&SDL_free)> file(event.drop.file, &SDL_free);
  // The owner is built before this check, so a path dropped on another window is freed when the
  // function returns.
  if (file == nullptr || event.drop.windowID != main_window_id) return std::nullopt;
  return load_dropped_file(machine, file.get());
}

}  // namespace corvina
