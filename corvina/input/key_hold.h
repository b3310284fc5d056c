// Host key presses and releases on their way to the CPC keyboard matrix,
// timed so that the firmware sees every one of them.
//
// The firmware scans the keyboard once per frame (79,872 T-states). The main
// loop hands the host's events over between emulation slices, a whole
// frame's batch at once: a quick tap (xdotool type, a fast typist, a late
// frame on a loaded host) pressed and released a key before any scan
// looked, and the key was lost. So the changes wait in arrival order, and a
// change is applied only when
// - it is a release and its key has been down for a whole frame (one scan
//   sees it down), or
// - it is a press and its key, released before, has been up for two frames:
//   the firmware counts a key as let go only when two scans in a row found
//   it up (measured with the French ROM at BASIC's prompt: a letter let go
//   for one frame between two presses came out once).
// A press also waits until the CPC Shift and Control have been up for a
// whole frame since either last went up: the firmware reads them as held
// while the scan before found them down, so a key that came down in the
// frame Shift went up was typed shifted ("8-3" came out "8_3" from typing
// tools, on-screen keyboards and remote desktops, which send Shift, its key
// and the next key with no time between them). Everything behind a waiting
// change waits too, so typed text keeps its order (a release and the next
// key's press may share a frame: the firmware takes them in that order). A
// layout key whose CPC key the core presses later, behind a change of the CPC
// Shift, counts as down from then. Time is the emulation's: the waiting
// changes are applied as the slices run, and nothing moves while the machine
// is stopped.
#pragma once

#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace corvina {

struct Machine;

// One frame of the CPC's video, the firmware's keyboard scan period: the
// least time a key is held down.
inline constexpr uint32_t KEY_HOLD_TSTATES = 79'872;
// The least time a key stays up before it is pressed again.
inline constexpr uint32_t KEY_REPRESS_TSTATES = 2 * KEY_HOLD_TSTATES;

struct HostKeyQueue {
  struct LastChange {
    bool known = false;
    bool pressed = false;
    uint64_t at = 0;  // `clock` when it reached the matrix (may be ahead)
  };

  uint64_t clock = 0;                    // T-states run since the loop began
  std::deque<SDL_KeyboardEvent> waiting;  // not applied yet, in arrival order
  std::array<LastChange, SDL_NUM_SCANCODES> keys{};  // by scancode
  std::optional<uint64_t> modifier_up_at;  // `clock` when the CPC Shift or Control last went up
};

// A key event already routed to the CPC (a press from the main window with
// no panel taking the keyboard, or any release): applied at once when
// nothing holds it back, else queued.
void queue_host_key(HostKeyQueue& queue, Machine& machine, const SDL_KeyboardEvent& key);

// After an emulation slice of `tstates`: the waiting changes that have
// become due are applied, in order.
void advance_host_keys(HostKeyQueue& queue, Machine& machine, uint32_t tstates);

}  // namespace corvina
