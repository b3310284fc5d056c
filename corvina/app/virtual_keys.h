// The virtual keyboard's held keys, written into the keyboard matrix by the
// main loop: each frame the set the keyboard reports is compared with the set
// of the frame before. A released key is released at once; a newly held key
// is pressed at once, except when another key of the same matrix line was
// released in the same frame: then it is pressed 40,000 T-states (10 ms)
// later, so that the firmware's scan sees the neighbour's release first
// (dragging along a row would otherwise look like two keys held together).
#pragma once

#include "core/chips/psg.h"
#include "corvina/panels/virtual_key_set.h"

namespace corvina {

// Applies the changes from `held` to `now_held` and makes `held` the new set.
// Pending timed events of every changed key are dropped first.
void apply_virtual_key_changes(Psg& psg, VirtualKeySet& held, const VirtualKeySet& now_held);

}  // namespace corvina
