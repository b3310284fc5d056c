// Speed of the whole emulated machine, headless and without rendering: boots
// the CPC 6128 from the ROM files named on the command line, then times a
// fixed number of frames of BASIC waiting at "Ready" (the firmware polls the
// keyboard: the CPU never halts) and of a busy BASIC program typed in through
// the keyboard matrix (printing and scrolling: "10 PRINT 12345:GOTO 10").
//
//   machine_bench SYSTEM_ROM AMSDOS_ROM [FRAMES]
//
// Prints frames per second and the speed as a multiple of real time (the
// CPC shows 50.08 frames a second: 312 lines of 64 us).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "core/applog.h"
#include "core/autotype.h"
#include "core/machine.h"
#include "core/roms.h"
#include "core/step.h"

namespace {

using corvina::Machine;

constexpr double REAL_FRAMES_PER_SECOND = 4'000'000.0 / 79'872.0;  // 50.08
constexpr int BOOT_FRAMES = 150;
// Enough for the typing of BUSY_PROGRAM (0.1 s a key) and RUN to finish.
constexpr int TYPING_FRAMES = 250;
constexpr const char* BUSY_PROGRAM = "10 PRINT 12345:GOTO 10\rRUN\r";
constexpr int RUNS = 3;

double time_frames(Machine& machine, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) corvina::run_frame(machine);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

void report(const char* name, Machine& machine, int frames) {
  double best = 1e30;
  for (int run = 0; run < RUNS; ++run) best = std::min(best, time_frames(machine, frames));
  const double fps = frames / best;
  std::printf("%-12s %6d frames  %9.1f frames/s  %6.1fx real time\n", name, frames, fps,
              fps / REAL_FRAMES_PER_SECOND);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SYSTEM_ROM AMSDOS_ROM [FRAMES]\n", argv[0]);
    return 2;
  }
  const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
  corvina::Config config;
  config.rom.system = argv[1];
  config.rom.amsdos = argv[2];
  Machine machine = corvina::build_machine_from_config(config);
  const corvina::Result<void> loaded = corvina::load_roms(machine);
  if (!loaded.ok()) {
    std::fprintf(stderr, "Error: \"%s\"\n", loaded.error().message.c_str());
    return 1;
  }
  for (int i = 0; i < BOOT_FRAMES; ++i) corvina::run_frame(machine);
  report("BASIC idle", machine, frames);

  corvina::Autotype typing = corvina::parse_autotype_text(BUSY_PROGRAM);
  typing.timer = 1;  // BASIC is already at its prompt
  for (int i = 0; i < TYPING_FRAMES; ++i) {
    corvina::autotype_tick(typing, machine.psg, corvina::run_frame(machine));
  }
  if (typing.state != corvina::AutotypeState::Done) {
    std::fprintf(stderr, "Error: \"the BASIC program was not typed in\"\n");
    return 1;
  }
  report("BASIC busy", machine, frames);
  (void)corvina::take_log_messages();
  return 0;
}
