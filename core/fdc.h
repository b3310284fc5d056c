// The CPC 6128's uPD765 floppy disk controller with its drives A and B.
//
// The CPU writes a command of one to nine bytes to the data register, moves
// sector data byte by byte through the same register, and reads back up to
// seven result bytes, pacing itself by the main status register. Modelled at
// that level: command collection by a length table, the execution and result
// phases, a busy time after seeks, and a rotation clock for READ ID. Not
// modelled: DMA and interrupt lines (the CPC polls), bit-level timing,
// overrun, and the drive-ready signal's timing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/drive.h"

namespace corvina {

enum class FdcPhase : uint8_t {
  Command = 0,
  ExecutionRead = 1,
  ExecutionWrite = 2,
  Result = 3,
};

inline constexpr uint8_t FORMAT_POWER_ON_FILLER = 0xE5;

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

// Loads the DSK file at `path` into drive B when drive B is enabled, then
// resets the command state and logs the insertion.
Result<void> load_dsk_file_b(Fdc& fdc, const std::string& path);

}  // namespace corvina
