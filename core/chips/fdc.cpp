#include "core/chips/fdc.h"

#include <algorithm>
#include <utility>

#include "base/applog.h"
#include "base/text_format.h"
#include "core/chips/dsk.h"

namespace corvina {
namespace {

enum CommandCode : uint8_t {
  SPECIFY = 3,
  SENSE_DRIVE_STATUS = 4,
  WRITE_DATA = 5,
  READ_DATA = 6,
  RECALIBRATE = 7,
  SENSE_INTERRUPT_STATUS = 8,
  WRITE_DELETED_DATA = 9,
  READ_ID = 10,
  READ_DELETED_DATA = 12,
  FORMAT_TRACK = 13,
  SEEK = 15,
};

constexpr uint8_t COMMAND_CODE_MASK = 0x1F;
constexpr uint8_t SK_BIT = 0x20;
constexpr uint8_t HD_BIT = 0x04;

// Status bytes as the firmware tests them.
constexpr uint8_t ST0_INVALID = 0x80;
constexpr uint8_t ST0_ABNORMAL = 0x40;
constexpr uint8_t ST0_NOT_READY = 0x48;  // abnormal termination, drive not ready
constexpr uint8_t ST0_SEEK_END = 0x20;
constexpr uint8_t ST1_MISSING_ADDRESS_MARK = 0x01;
constexpr uint8_t ST1_NOT_WRITABLE = 0x02;
constexpr uint8_t ST1_NO_DATA = 0x04;
constexpr uint8_t ST2_CONTROL_MARK = 0x40;  // a sector of the other data mark was read
constexpr uint8_t ST3_DRIVE_B_OFF = 0x08;
constexpr uint8_t ST3_READY = 0x24;
constexpr uint8_t ST3_TRACK_0 = 0x10;

constexpr uint8_t MAIN_STATUS_BUSY = 0x10;
constexpr uint64_t SECTOR_OVERHEAD_BYTES = 100;
constexpr uint64_t TSTATES_PER_BYTE = 128;

Drive& selected_drive(Fdc& fdc) { return fdc.selected_unit == 0 ? fdc.drive_a : fdc.drive_b; }
const Drive& selected_drive(const Fdc& fdc) { return fdc.selected_unit == 0 ? fdc.drive_a : fdc.drive_b; }

bool drive_b_off(const Fdc& fdc) { return fdc.selected_unit == 1 && !fdc.drive_b_enabled; }

const Track* first_track(const Drive& drive, uint8_t cylinder, uint8_t head) {
  if (!drive.tracks) return nullptr;
  for (const Track& track : *drive.tracks) {
    if (track.track_number == cylinder && track.side == head) return &track;
  }
  return nullptr;
}

// Commands without a result phase (SPECIFY, SEEK, RECALIBRATE) end here.
void back_to_command(Fdc& fdc) {
  fdc.phase = FdcPhase::Command;
  fdc.command.clear();
  fdc.command_length = 0;
}

void finish(Fdc& fdc, std::vector<uint8_t> result) {
  fdc.result = std::move(result);
  fdc.result_position = 0;
  fdc.phase = FdcPhase::Result;
}

// The result of a read or write that found no drive (drive B off).
void finish_not_ready(Fdc& fdc) {
  const std::vector<uint8_t>& c = fdc.command;
  finish(fdc, {ST0_NOT_READY, ST1_MISSING_ADDRESS_MARK, 0x00, c[2], static_cast<uint8_t>(c[3] & 1), c[4], c[5]});
}

void seek_done(Fdc& fdc, uint8_t st0) {
  fdc.pending_st0 = st0;
  fdc.interrupt_pending = 1;
  back_to_command(fdc);
}

void read_id(Fdc& fdc) {
  Drive& drive = selected_drive(fdc);
  if (drive_b_off(fdc)) {
    finish(fdc, {ST0_NOT_READY, ST1_MISSING_ADDRESS_MARK, 0x00, drive.cylinder, drive.head, 0x00, 0x00});
    return;
  }
  const uint8_t c = drive.cylinder;
  drive.head = (fdc.command[1] & HD_BIT) != 0 ? 1 : 0;
  const uint8_t h = drive.head;
  uint64_t index = 0;
  const Track* track = first_track(drive, c, h);
  if (track != nullptr && !track->sectors.empty()) {
    // The next sector to pass under the head is the one READ ID reports,
    // once its slot begins.
    const uint64_t slot = sector_time(fdc, c, h);
    const uint64_t q = fdc.rotation_clock / slot;
    fdc.busy_timer = static_cast<uint32_t>(slot - fdc.rotation_clock % slot);
    index = (q + 1) % track->sectors.size();
  } else {
    fdc.busy_timer = READ_ID_NO_DISK_TSTATES;
  }
  const std::optional<SectorAddress> found =
      drive.tracks ? find_track(*drive.tracks, c, h, index) : std::nullopt;
  if (found) {
    finish(fdc, {0x00, 0x00, 0x00, c, h, found->id, size_code_of(found->size)});
  } else {
    finish(fdc, {ST0_NOT_READY, ST1_MISSING_ADDRESS_MARK, 0x00, c, h, 0x00, 0x00});
  }
}

void start_write(Fdc& fdc) {
  if (drive_b_off(fdc)) {
    finish_not_ready(fdc);
    return;
  }
  Drive& drive = selected_drive(fdc);
  drive.cylinder = fdc.command[2];
  drive.head = fdc.command[3] & 1;
  drive.sector_id = fdc.command[4];
  fdc.exec_data.clear();
  fdc.exec_position = 0;
  fdc.sectors_written = 0;
  fdc.phase = FdcPhase::ExecutionWrite;
}

void start_format(Fdc& fdc) {
  if (drive_b_off(fdc)) {
    finish(fdc, {ST0_NOT_READY});
    return;
  }
  selected_drive(fdc).head = (fdc.command[1] & HD_BIT) != 0 ? 1 : 0;
  fdc.format_n = fdc.command[2];
  fdc.format_sectors = fdc.command[3];
  fdc.format_filler = fdc.command[5];
  fdc.exec_data.clear();
  fdc.exec_position = 0;
  fdc.format_mode = 1;
  fdc.phase = FdcPhase::ExecutionWrite;
}

// The change to a disk image that a write or format would make is refused
// when the image could then no longer be written back (or read again): it
// stays as it was, the refusal is logged like a failed write-back, and the
// CPU is told the disk cannot be written.
bool image_fits(const Drive& drive) {
  const Result<void> fits = check_dsk_file_bytes(*drive.tracks);
  if (fits.ok()) return true;
  log_message(format("Error writing '{}': {}", drive.path, fits.error().message));
  return false;
}

// Stores the sector just received as sector R of the current track, in every
// track of that number and side (the first sector of id R in each): NoSector
// when no track has such a sector, TooLarge (nothing changed) when the image
// would outgrow the DSK size limit.
enum class StoreOutcome { Stored, NoSector, TooLarge };

StoreOutcome store_sector(Fdc& fdc) {
  Drive& drive = selected_drive(fdc);
  if (!drive.tracks) return StoreOutcome::NoSector;
  const uint8_t deleted = (fdc.command[0] & COMMAND_CODE_MASK) == WRITE_DELETED_DATA ? 1 : 0;
  struct Previous {
    Sector* sector;
    Sector old;
  };
  std::vector<Previous> previous;
  for (Track& track : *drive.tracks) {
    if (track.track_number != drive.cylinder || track.side != drive.head) continue;
    const auto sector = std::find_if(track.sectors.begin(), track.sectors.end(),
                                     [&](const Sector& s) { return s.id == drive.sector_id; });
    if (sector == track.sectors.end()) continue;
    previous.push_back({&*sector, *sector});
    sector->data = fdc.exec_data;
    sector->size = fdc.exec_data.size();
    sector->deleted = deleted;
  }
  if (previous.empty()) return StoreOutcome::NoSector;
  if (!image_fits(drive)) {
    for (Previous& p : previous) *p.sector = std::move(p.old);
    return StoreOutcome::TooLarge;
  }
  return StoreOutcome::Stored;
}

bool has_sector(const Drive& drive, uint8_t c, uint8_t h, uint8_t r) {
  if (!drive.tracks) return false;
  for (const Track& track : *drive.tracks) {
    if (track.track_number != c || track.side != h) continue;
    for (const Sector& sector : track.sectors) {
      if (sector.id == r) return true;
    }
  }
  return false;
}

// One sector of a WRITE DATA or WRITE DELETED DATA has arrived. As on a
// uPD765, the command goes on with sector R + 1 until it has written sector
// EOT; the next sector is looked for before its data is asked for, and a
// missing one ends the command with "no data". The image is written back
// once, when the command ends, if any sector was written.
void sector_received(Fdc& fdc) {
  Drive& drive = selected_drive(fdc);
  const uint8_t c = drive.cylinder;
  const uint8_t h = drive.head;
  const uint8_t r = drive.sector_id;
  const uint8_t n = fdc.command[5];
  const uint8_t eot = fdc.command[6];
  const StoreOutcome outcome = store_sector(fdc);
  if (outcome == StoreOutcome::Stored) fdc.sectors_written = 1;
  const auto end_command = [&](std::vector<uint8_t> result) {
    if (fdc.sectors_written) save_dsk_file(fdc);
    fdc.sectors_written = 0;
    finish(fdc, std::move(result));
  };
  if (outcome == StoreOutcome::NoSector) {
    end_command({ST0_ABNORMAL, ST1_NO_DATA, 0x00, c, h, r, n});
    return;
  }
  if (outcome == StoreOutcome::TooLarge) {
    end_command({ST0_ABNORMAL, ST1_NOT_WRITABLE, 0x00, c, h, r, n});
    return;
  }
  const auto next = static_cast<uint8_t>(r + 1);
  if (r >= eot) {
    end_command({0x00, 0x00, 0x00, c, h, next, n});
    return;
  }
  if (!has_sector(drive, c, h, next)) {
    end_command({ST0_ABNORMAL, ST1_NO_DATA, 0x00, c, h, next, n});
    return;
  }
  drive.sector_id = next;
  fdc.exec_data.clear();
  fdc.exec_position = 0;
}

void complete_format(Fdc& fdc) {
  Drive& drive = selected_drive(fdc);
  const uint8_t c = drive.cylinder;
  const uint8_t h = drive.head;
  const uint8_t n = std::min<uint8_t>(fdc.format_n, 6);
  const uint64_t size = sector_bytes_of_code(n);
  std::vector<Sector> sectors;
  // Each ID field is C, H, R, N; only R is kept.
  for (uint64_t group = 0; group + 4 <= fdc.exec_data.size(); group += 4) {
    sectors.push_back(Sector{std::vector<uint8_t>(size, fdc.format_filler), size, 0, fdc.exec_data[group + 2]});
  }
  const bool had_image = drive.tracks.has_value();
  if (!had_image) drive.tracks.emplace();
  auto track = std::find_if(drive.tracks->begin(), drive.tracks->end(),
                            [&](const Track& t) { return t.track_number == c && t.side == h; });
  const bool appended = track == drive.tracks->end();
  if (appended) {
    drive.tracks->push_back(Track{{}, c, h, n});
    track = drive.tracks->end() - 1;
  }
  std::swap(track->sectors, sectors);
  const uint8_t old_size_code = track->size_code;
  track->size_code = n;
  fdc.format_mode = 0;
  if (!image_fits(drive)) {
    if (appended) {
      drive.tracks->pop_back();
    } else {
      std::swap(track->sectors, sectors);
      track->size_code = old_size_code;
    }
    if (!had_image) drive.tracks.reset();
    finish(fdc, {ST0_ABNORMAL, ST1_NOT_WRITABLE, 0x00, c, h, 0x00, n});
    return;
  }
  drive.inserted = 1;
  save_dsk_file(fdc);
  finish(fdc, {0x00, 0x00, 0x00, c, h, 0x00, n});
}

void execute_command(Fdc& fdc) {
  fdc.result.clear();
  fdc.result_position = 0;
  const uint8_t code = fdc.command[0] & COMMAND_CODE_MASK;
  if (code == SPECIFY) {
    back_to_command(fdc);  // step rates and DMA mode: nothing to model
    return;
  }
  if (code == SENSE_INTERRUPT_STATUS) {
    if (fdc.interrupt_pending) {
      finish(fdc, {fdc.pending_st0, selected_drive(fdc).cylinder});
      fdc.interrupt_pending = 0;
      fdc.pending_st0 = 0;
    } else {
      finish(fdc, {ST0_INVALID});
    }
    return;
  }
  // Bit 1 of the unit number is not wired on the CPC: units 2 and 3 are A and B.
  if (fdc.command.size() > 1) fdc.selected_unit = fdc.command[1] & 1;
  const uint8_t unit = fdc.selected_unit;
  Drive& drive = selected_drive(fdc);
  switch (code) {
    case SENSE_DRIVE_STATUS:
      if (drive_b_off(fdc)) {
        finish(fdc, {ST3_DRIVE_B_OFF});
      } else {
        finish(fdc, {static_cast<uint8_t>(drive.cylinder == 0 ? ST3_READY | ST3_TRACK_0 : ST3_READY)});
      }
      return;
    case RECALIBRATE:
      if (drive_b_off(fdc)) {
        seek_done(fdc, ST0_NOT_READY | unit);
        return;
      }
      drive.cylinder = 0;
      seek_done(fdc, static_cast<uint8_t>(ST0_SEEK_END | (drive.head << 2) | unit));
      return;
    case SEEK:
      if (drive_b_off(fdc)) {
        seek_done(fdc, ST0_NOT_READY | unit);
        return;
      }
      drive.head = (fdc.command[1] & HD_BIT) != 0 ? 1 : 0;
      drive.cylinder = fdc.command[2];
      seek_done(fdc, static_cast<uint8_t>(ST0_SEEK_END | (drive.head << 2) | unit));
      return;
    case READ_DATA:
    case READ_DELETED_DATA:
      if (drive_b_off(fdc)) {
        finish_not_ready(fdc);
      } else {
        fdc_read_sectors(fdc, code == READ_DELETED_DATA);
      }
      return;
    case WRITE_DATA:
    case WRITE_DELETED_DATA:
      start_write(fdc);
      return;
    case READ_ID:
      read_id(fdc);
      return;
    case FORMAT_TRACK:
      start_format(fdc);
      return;
    default:
      finish(fdc, {ST0_INVALID});
      return;
  }
}

void receive_execution_byte(Fdc& fdc, uint8_t value) {
  if (fdc.format_mode) {
    const uint64_t wanted = uint64_t{fdc.format_sectors} * 4;
    // With SC = 0 the format never completes; the bytes are not kept, so a
    // program that keeps writing cannot grow memory without bound.
    if (fdc.exec_data.size() < wanted) fdc.exec_data.push_back(value);
    ++fdc.exec_position;
    if (fdc.format_sectors != 0 && fdc.exec_position >= wanted) complete_format(fdc);
    return;
  }
  fdc.exec_data.push_back(value);
  ++fdc.exec_position;
  if (fdc.exec_position >= sector_bytes_of_code(fdc.command[5])) sector_received(fdc);
}

}  // namespace

void fdc_reset_command_state(Fdc& fdc) {
  fdc.phase = FdcPhase::Command;
  fdc.command.clear();
  fdc.result.clear();
  fdc.exec_data.clear();
  fdc.command_length = 0;
  fdc.result_position = 0;
  fdc.exec_position = 0;
  fdc.interrupt_pending = 0;
  fdc.format_mode = 0;
  fdc.pending_st0 = 0;
  fdc.busy_timer = 0;
  fdc.sectors_written = 0;
}

uint8_t fdc_main_status(const Fdc& fdc) {
  if (fdc.busy_timer != 0) return MAIN_STATUS_BUSY;
  switch (fdc.phase) {
    case FdcPhase::Command:
      return 0x80;  // ready for a command byte from the CPU
    case FdcPhase::ExecutionRead:
      return 0xF0;  // ready, to the CPU, non-DMA execution, busy
    case FdcPhase::ExecutionWrite:
      return 0xB0;  // ready, from the CPU, non-DMA execution, busy
    case FdcPhase::Result:
      return 0xD0;  // ready, to the CPU, busy
  }
  return 0x80;
}

uint8_t fdc_read_data(Fdc& fdc) {
  switch (fdc.phase) {
    case FdcPhase::Result: {
      if (fdc.result_position >= fdc.result.size()) {
        back_to_command(fdc);
        return 0;
      }
      const uint8_t value = fdc.result[fdc.result_position++];
      if (fdc.result_position >= fdc.result.size()) back_to_command(fdc);
      return value;
    }
    case FdcPhase::ExecutionRead: {
      if (fdc.exec_position >= fdc.exec_data.size()) {
        fdc.phase = FdcPhase::Result;
        return 0;
      }
      const uint8_t value = fdc.exec_data[fdc.exec_position++];
      if (fdc.exec_position >= fdc.exec_data.size()) fdc.phase = FdcPhase::Result;
      return value;
    }
    case FdcPhase::Command:
    case FdcPhase::ExecutionWrite:
      return 0;
  }
  return 0;
}

void fdc_write_data(Fdc& fdc, uint8_t value) {
  switch (fdc.phase) {
    case FdcPhase::ExecutionWrite:
      receive_execution_byte(fdc, value);
      return;
    case FdcPhase::Command:
      fdc.command.push_back(value);
      if (fdc.command.size() == 1) fdc.command_length = COMMAND_LENGTHS[value & COMMAND_CODE_MASK];
      if (fdc.command.size() >= fdc.command_length) execute_command(fdc);
      return;
    case FdcPhase::ExecutionRead:
    case FdcPhase::Result:
      return;
  }
}

void fdc_read_sectors(Fdc& fdc, bool deleted) {
  Drive& drive = selected_drive(fdc);
  const std::vector<uint8_t>& command = fdc.command;
  const uint8_t c = command[2];
  const uint8_t h = command[3] & 1;
  const uint8_t r = command[4];
  const uint8_t n = command[5];
  const uint8_t eot = command[6];
  const bool skip = (command[0] & SK_BIT) != 0;
  drive.cylinder = c;
  drive.head = h;
  drive.sector_id = r;
  const Track* track = first_track(drive, c, h);
  std::vector<const Sector*> range;
  if (track != nullptr) {
    for (const Sector& sector : track->sectors) {
      if (sector.id >= r && sector.id <= eot) range.push_back(&sector);
    }
    std::stable_sort(range.begin(), range.end(), [](const Sector* a, const Sector* b) { return a->id < b->id; });
  }
  std::vector<uint8_t> data;
  uint8_t st2 = 0x00;
  uint8_t last_id = 0;
  bool any = false;
  for (const Sector* sector : range) {
    const bool other_mark = (sector->deleted != 0) != deleted;
    if (other_mark && skip) continue;
    data.insert(data.end(), sector->data.begin(), sector->data.end());
    last_id = sector->id;
    any = true;
    if (other_mark) {
      st2 = ST2_CONTROL_MARK;
      break;
    }
  }
  if (!any) {
    finish(fdc, {ST0_ABNORMAL, ST1_NO_DATA, 0x00, c, h, r, n});
    return;
  }
  fdc.exec_data = std::move(data);
  fdc.exec_position = 0;
  fdc.result = {0x00, 0x00, st2, c, h, static_cast<uint8_t>(last_id + 1), n};
  fdc.result_position = 0;
  fdc.phase = FdcPhase::ExecutionRead;
}

uint32_t sector_time(const Fdc& fdc, uint8_t cylinder, uint8_t head) {
  const Track* track = first_track(selected_drive(fdc), cylinder, head);
  if (track == nullptr || track->sectors.empty()) return NO_TRACK_SECTOR_TSTATES;
  uint64_t total = 0;
  for (const Sector& sector : track->sectors) total += TSTATES_PER_BYTE * (sector.size + SECTOR_OVERHEAD_BYTES);
  total = std::min<uint64_t>(total, NO_TRACK_SECTOR_TSTATES);
  return static_cast<uint32_t>(std::max<uint64_t>(total / track->sectors.size(), 1));
}

std::optional<SectorAddress> find_track(const std::vector<Track>& tracks, uint8_t cylinder, uint8_t head,
                                        uint64_t index) {
  for (const Track& track : tracks) {
    if (track.track_number != cylinder || track.side != head) continue;
    if (track.sectors.empty()) return std::nullopt;
    const Sector& sector = track.sectors[index % track.sectors.size()];
    return SectorAddress{sector.id, sector.size};
  }
  return std::nullopt;
}

Result<void> load_dsk_file_b(Fdc& fdc, const std::string& path) {
  if (!fdc.drive_b_enabled) {
    return make_error(DRIVE_B_DISABLED_MESSAGE);
  }
  Result<void> loaded = load_dsk_file(fdc.drive_b, path);
  if (!loaded.ok()) return loaded;
  fdc_reset_command_state(fdc);
  log_message(format("Floppy DSK Loaded on drive B: {}", path));
  return {};
}

void save_dsk_file(Fdc& fdc) {
  const Drive& drive = fdc.selected_unit == 0 ? fdc.drive_a : fdc.drive_b;
  if (drive.path == NO_DISK_PATH || !drive.tracks) return;
  Result<std::vector<uint8_t>> bytes = serialize_dsk(*drive.tracks);
  Result<void> written = bytes.ok() ? write_disk_file(drive.path, bytes.value()) : Result<void>(bytes.error());
  if (!written.ok()) log_message(format("Error writing '{}': {}", drive.path, written.error().message));
}

}  // namespace corvina
