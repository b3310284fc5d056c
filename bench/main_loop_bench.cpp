// The real main loop for a fixed time: start-up as the program does it (the
// user's HOME, its ROMs and configuration), the real windows, GPU, clock and
// sleep; only the event source adds a quit at the end. Reports the speed in
// percent of a real CPC, the late frames after the first second and the
// process's CPU time per emulated second. Needs an X display with Vulkan:
// bench/main_loop_bench.sh sets one up (Xvfb, lavapipe on 2 threads).
//
//   main_loop_bench <seconds>
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "corvina/app/app_main.h"
#include "corvina/app/main_loop.h"

namespace {

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Mark {
  corvina::Instant when;
  uint64_t tstates = 0;
  double cpu_seconds = 0;
  uint64_t late_frames = 0;
  uint64_t frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const double run_seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  corvina::MainLoopSeams seams = corvina::real_main_loop_seams();
  const auto real_sleep = seams.sleep_until;
  const auto real_poll = seams.poll_event;

  bool slept = false;
  uint64_t frames = 0;
  uint64_t late_frames = 0;
  corvina::Instant loop_start{};
  std::optional<Mark> after_first_second;
  Mark end;
  std::vector<float> speed_each_second;
  corvina::Instant last_window_start{};
  bool quit_sent = false;

  seams.sleep_until = [&](corvina::Instant until) {
    slept = true;
    real_sleep(until);
  };
  seams.poll_event = [&](SDL_Event& event) {
    if (!quit_sent && frames > 0 && std::chrono::duration<double>(seams.now() - loop_start).count() >= run_seconds) {
      quit_sent = true;
      event = SDL_Event{};
      event.type = SDL_QUIT;
      return true;
    }
    return real_poll(event);
  };
  seams.after_frame = [&](const corvina::AppState& state) {
    const corvina::Instant now = seams.now();
    if (frames == 0) loop_start = now;
    ++frames;
    // A frame is late when the pacing found its deadline passed: no sleep.
    if (!slept) ++late_frames;
    slept = false;
    const Mark mark{now, state.machine.total_tstates, process_cpu_seconds(), late_frames, frames};
    if (!after_first_second && now - loop_start >= std::chrono::seconds(1)) after_first_second = mark;
    end = mark;
    // A new statistics window: the machine holds the last second's speed.
    if (state.stats.window_start != last_window_start) {
      if (frames > 1) speed_each_second.push_back(state.machine.speed_percent);
      last_window_start = state.stats.window_start;
    }
  };

  const std::vector<std::string> args = {"corvina"};
  const int status = corvina::app_main(
      args,
      [&](corvina::Machine machine, std::optional<corvina::Autotype> autotype, bool roms_missing) {
        return corvina::run_main_loop_with(std::move(machine), std::move(autotype), roms_missing, seams);
      },
      std::cerr);
  if (status != 0 || !after_first_second) {
    std::fprintf(stderr, "main_loop_bench: the loop did not run long enough (status %d)\n", status);
    return 1;
  }
  const Mark& a = *after_first_second;
  const double real = std::chrono::duration<double>(end.when - a.when).count();
  const double emulated = static_cast<double>(end.tstates - a.tstates) / 4e6;
  const double cpu = end.cpu_seconds - a.cpu_seconds;
  float slowest = 1e9F;
  float fastest = 0;
  for (size_t i = 1; i < speed_each_second.size(); ++i) {  // the first second holds the start-up
    slowest = std::min(slowest, speed_each_second[i]);
    fastest = std::max(fastest, speed_each_second[i]);
  }
  std::printf("frames            %llu (late in the first second: %llu)\n", static_cast<unsigned long long>(end.frames),
              static_cast<unsigned long long>(a.late_frames));
  std::printf("measured over     %.2f s real, %.2f s emulated (after the first second)\n", real, emulated);
  std::printf("speed             %.3f %%  (each second: %.2f - %.2f %%)\n", emulated / real * 100.0, slowest, fastest);
  std::printf("late frames       %llu after the first second\n",
              static_cast<unsigned long long>(end.late_frames - a.late_frames));
  std::printf("CPU time          %.3f s per emulated second (%.1f %% of one core)\n", cpu / emulated,
              cpu / real * 100.0);
  return 0;
}
