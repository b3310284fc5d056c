// The hardware status report: the gate array and memory paging, the CRTC,
// the PPI, the AY with its three channels, the timing figures, the floppy
// controller, the tape deck and, on request, the keyboard matrix, as plain
// text for the console's "hw" and the status window (refreshed every frame).
#pragma once

#include <cstdint>
#include <string>

namespace corvina {

struct Machine;

// Every line ends with '\n'; a blank line stands before each section header.
// `keyboard` (0/1) adds the keyboard-matrix section. Takes the floppy
// controller's and the tape deck's cells for reading while it is built.
std::string hardware_status_report(const Machine& machine, uint8_t keyboard);

// The frame length the CRTC registers give, in scan lines:
// ((R9 & 0x1F) + 1) x (R4 + 1) + (R5 & 0x1F).
uint32_t crtc_frame_lines(const Machine& machine);

}  // namespace corvina
