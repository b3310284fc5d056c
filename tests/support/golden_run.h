// A recorded run of the whole machine on the real ROMs and media, reduced to
// hashes at fixed frame numbers: the rendered frames, the sound samples and
// the CPU and device state. A change meant to leave the emulated behaviour
// alone (a faster device schedule, a cheaper capture or sound path) must
// reproduce every hash exactly; a change of behaviour on purpose re-records
// them (CORVINA_GOLDEN_RECORD=1 prints the new table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/video.h"

namespace corvina::test {

struct GoldenCheckpoint {
  uint32_t frame = 0;  // frames run when the hashes were taken
  uint64_t picture = 0;  // every rendered frame so far
  uint64_t sound = 0;    // every sample so far, bit for bit
  uint64_t state = 0;    // CPU, memory and devices now

  friend bool operator==(const GoldenCheckpoint&, const GoldenCheckpoint&) = default;
};

// Runs frames as the front end does (run_frame, render_screen, samples
// drained every frame) and folds each into the running hashes; every
// `checkpoint_every` frames the hashes are written down.
struct GoldenRun {
  Machine machine;
  FrameBuffer frame;
  uint32_t checkpoint_every = 100;
  uint32_t frames_run = 0;
  uint64_t picture_hash = 0;
  uint64_t sound_hash = 0;
  std::vector<GoldenCheckpoint> checkpoints;

  void run_frames(int count, Autotype* typing = nullptr);
  // Presses (down) or releases one matrix position directly, as a host key
  // would between frames.
  void set_key(uint8_t line, uint8_t bit, bool down);
};

// The hash of everything the emulation keeps that the front end or the
// program could observe.
uint64_t machine_state_hash(const Machine& machine);

// The table as C++ source, for re-recording.
std::string golden_table_text(const std::string& name, const std::vector<GoldenCheckpoint>& checkpoints);

}  // namespace corvina::test
