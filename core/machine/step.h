// One machine step: one Z80 instruction (or interrupt acceptance, or idle
// HALT cycle) with the CPC's memory-contention timing, then every device
// clocked by the rounded time, in this order: tape deck, floppy clocks, sound
// generator with the timed key events, and the raster (CRTC, gate array).
//
// The CPC's gate array lets the Z80 reach memory only once per microsecond
// (4 T-states), so every instruction's time is rounded up to a multiple of 4;
// a few instructions whose memory cycles fall badly lose one more
// microsecond (the table in cpc_extra_wait_state). Modelled at that grain:
// the exact position of each memory cycle is not.
//
// Around the CPU the step runs the debugger's hooks: breakpoints, the
// instruction trace, unimplemented-opcode reports and watchpoints.
//
// run_frame gets the same result cheaper: while no debugger hook, running
// tape motor or automatic typing needs every step, the CPU runs alone until
// the next device event (the end of the scan line or of the slice) and the
// devices then catch up once with the time run. The devices' results do not
// depend on how their time is split, as long as they catch up before anything
// can observe or change them: before every port access (to the start of that
// instruction, which also ends the run), and, for the line capture, before a
// CPU write to screen bytes the beam has passed but not yet captured.
#pragma once

#include <cstdint>

namespace corvina {

struct Autotype;

struct Machine;

// The front end's emulation slice: at most this many T-states per call of
// run_frame (39,936 us, about two frames), so that a program that stops the
// CRTC's VSYNC cannot hang the main loop.
inline constexpr uint32_t FRAME_SLICE_TSTATES = 159'744;

// Whether the instruction whose first two bytes are b0 and b1 pays the
// extra microsecond beyond the rounding.
bool cpc_extra_wait_state(uint8_t b0, uint8_t b1);

// The CPC's time for a step of `raw_tstates` Z80 T-states whose instruction
// bytes (read at the step's starting PC, before it ran) are b0 and b1: rounded
// up to a multiple of 4 (at least 4), plus 4 when cpc_extra_wait_state.
uint32_t apply_wait_states(uint32_t raw_tstates, uint8_t b0, uint8_t b1);

// Runs one step and returns its CPC T-states: a multiple of 4, at least 4,
// or 0 when the machine stopped at a breakpoint or watchpoint (running is
// then 0).
uint32_t step_machine(Machine& machine);

// One slice of the main loop: clears frame_done, then runs while the
// machine runs until the CRTC starts a VSYNC or FRAME_SLICE_TSTATES have
// passed, stopping after the same instruction as stepping one at a time
// would. While an automatic typing is given and not done, each step's
// T-states advance it, as the front end does. Returns the T-states run.
uint32_t run_frame(Machine& machine, Autotype* typing = nullptr);

}  // namespace corvina
