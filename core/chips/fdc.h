// The CPC 6128's uPD765 floppy disk controller with its drives A and B.
//
// The CPU writes a command of one to nine bytes to the data register, moves
// sector data byte by byte through the same register, and reads back up to
// seven result bytes, pacing itself by the main status register. Modelled at
// that level: command collection by a length table, the execution and result
// phases, a busy time after seeks, and a rotation clock for READ ID. WRITE
// DATA goes on from sector R to sector EOT as a uPD765 does (copiers write a
// whole track in one command), and the image is written back once when the
// command ends. A write or format that would grow the image past the DSK
// size limit is refused with "not writable" and leaves the image as it was.
// Not modelled: DMA and interrupt lines (the CPC polls), bit-level timing,
// overrun, and the drive-ready signal's timing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/chips/drive.h"

namespace corvina {

enum class FdcPhase : uint8_t {
  Command = 0,
  ExecutionRead = 1,
  ExecutionWrite = 2,
  Result = 3,
};

inline constexpr uint8_t FORMAT_POWER_ON_FILLER = 0xE5;

// Command bytes by the low five bits of the first byte (the MT, MF and SK
// bits 7-5 do not choose the command); 1 for the codes without a command.
inline constexpr std::array<uint8_t, 32> COMMAND_LENGTHS = {
    1, 1, 1,  // 0-2: invalid
    3,        // 3: SPECIFY
    2,        // 4: SENSE DRIVE STATUS
    9,        // 5: WRITE DATA
    9,        // 6: READ DATA
    2,        // 7: RECALIBRATE
    1,        // 8: SENSE INTERRUPT STATUS
    9,        // 9: WRITE DELETED DATA
    2,        // 10: READ ID
    1,        // 11: invalid
    9,        // 12: READ DELETED DATA
    6,        // 13: FORMAT TRACK
    1,        // 14: invalid
    3,        // 15: SEEK
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 16-31: invalid
};

// Time of a sector slot when the track is unknown: 0.2 s at 4 MHz.
inline constexpr uint32_t NO_TRACK_SECTOR_TSTATES = 800'000;
// READ ID's wait when no sector passes under the head: two revolutions' worth.
inline constexpr uint32_t READ_ID_NO_DISK_TSTATES = 1'600'000;

struct Fdc {
  std::vector<uint8_t> command;     // bytes of the command being collected
  uint64_t command_length = 0;      // expected length of that command
  std::vector<uint8_t> result;      // result bytes of the last command
  uint64_t result_position = 0;     // next result byte to hand out
  std::vector<uint8_t> exec_data;   // sector data of the execution phase
  uint64_t exec_position = 0;       // next byte out (read) or bytes in (write)
  FdcPhase phase = FdcPhase::Command;
  uint8_t format_mode = 0;          // the write execution phase is FORMAT TRACK's
  uint8_t format_n = 0;
  uint8_t format_sectors = 0;
  uint8_t format_filler = FORMAT_POWER_ON_FILLER;
  uint8_t sectors_written = 0;      // a multi-sector write has changed the image
  uint8_t selected_unit = 0;        // 0 drive A, 1 drive B
  uint8_t interrupt_pending = 0;    // SENSE INTERRUPT STATUS has a status
  uint8_t pending_st0 = 0;          // ST0 of the last SEEK or RECALIBRATE
  uint32_t busy_timer = 0;          // T-states the main status reads 0x10
  uint64_t rotation_clock = 0;      // T-states since power-on: the disk's angle
  uint8_t drive_b_enabled = 0;      // drive B usable (set when the machine is built)
  uint8_t motor_on = 0;             // last motor bit written to FA7E
  Drive drive_a;
  Drive drive_b;
};

// Abandons any command in progress: back to the command phase with nothing
// collected, pending or owed. Inserting or ejecting a disk calls it.
void fdc_reset_command_state(Fdc& fdc);

// The main status register (port FB7E): 0x10 while a seek keeps the
// controller busy, else the request-for-master and direction bits of the
// phase.
uint8_t fdc_main_status(const Fdc& fdc);

// A CPU read of the data register (port FB7F): the next result or sector byte.
uint8_t fdc_read_data(Fdc& fdc);

// A CPU write to the data register (port FB7F): the next command or sector
// byte.
void fdc_write_data(Fdc& fdc, uint8_t value);

// READ DATA (`deleted` false) or READ DELETED DATA (true) with the collected
// command: the matching sectors' data becomes the read execution phase, or
// the result reports why there is none.
void fdc_read_sectors(Fdc& fdc, bool deleted);

// T-states of one sector slot of the selected drive's track `cylinder` on
// side `head`: each sector counts as its data plus 100 bytes of gaps and
// header, each byte as 128 T-states (32 us), the revolution capped at 0.2 s.
uint32_t sector_time(const Fdc& fdc, uint8_t cylinder, uint8_t head);

struct SectorAddress {
  uint8_t id = 0;
  uint64_t size = 0;

  friend bool operator==(const SectorAddress&, const SectorAddress&) = default;
};

// The first track numbered `cylinder` on side `head` and, of its sectors, the
// one at position `index` mod their count, in image order; nothing when there
// is no such track or it has no sectors.
std::optional<SectorAddress> find_track(const std::vector<Track>& tracks, uint8_t cylinder, uint8_t head,
                                        uint64_t index);

// Writes the image of the drive of `selected_unit` over its file, unless it
// has none or came from no file; a failure is logged and the image in memory
// keeps the change.
void save_dsk_file(Fdc& fdc);

// The refusal of every drive B operation while drive B is switched off.
inline constexpr const char* DRIVE_B_DISABLED_MESSAGE =
    "Drive B is not enabled in the configuration (config.toml: [drives] drive_b = true)";

// Loads the DSK file at `path` into drive B when drive B is enabled, then
// resets the command state and logs the insertion.
Result<void> load_dsk_file_b(Fdc& fdc, const std::string& path);

}  // namespace corvina
