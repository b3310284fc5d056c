// One machine case run for a number of frames with only those frames
// measured, for exact per-frame instruction counts under callgrind:
//
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured_frames*'
//     frame_cost SYSTEM_ROM AMSDOS_ROM CASE [FRAMES]
//
// then callgrind's "Collected" count divided by FRAMES. Cases:
//   idle         BASIC waiting at its prompt, not rendered
//   idle-render  the same, rendered every frame
//   busy         "10 PRINT 12345:GOTO 10" running (French ROM), not rendered
//   busy-render  the same, rendered every frame
//   raster-bars  render_screen alone on a screen whose inks and border change
//                on every line
// Without valgrind it simply prints the wall time per frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/applog.h"
#include "bench/busy_basic.h"
#include "config/config.h"
#include "core/machine/machine.h"
#include "core/machine/roms.h"
#include "core/machine/step.h"
#include "core/machine/video.h"

namespace {

using corvina::Machine;

constexpr int BOOT_FRAMES = 150;

struct Session {
  Machine machine;
  corvina::FrameBuffer frame;
  bool render = false;
};

// The function callgrind's --toggle-collect names: everything inside is
// counted, nothing outside.
__attribute__((noinline)) void measured_frames(Session& session, int frames) {
  for (int i = 0; i < frames; ++i) {
    corvina::run_frame(session.machine);
    if (session.render) corvina::render_screen(session.machine, session.frame);
  }
}

__attribute__((noinline)) void measured_renders(Session& session, int frames) {
  for (int i = 0; i < frames; ++i) corvina::render_screen(session.machine, session.frame);
}

// Raster bars: a full mode 1 screen whose ink 0 and border change on every
// line, so no two consecutive lines share their colours.
void make_raster_bars(Machine& machine) {
  const std::array<uint8_t, 16> inks = {4, 10, 19, 12, 11, 20, 21, 28, 24, 29, 5, 22, 6, 23, 30, 14};
  for (uint32_t line = 0; line < corvina::RECORDED_LINES; ++line) {
    corvina::LineAttributes& attributes = machine.line_attributes[line];
    attributes = corvina::LineAttributes{1, inks, 4};
    attributes.inks[0] = static_cast<uint8_t>(line % 32);
    attributes.border = static_cast<uint8_t>((line + 7) % 32);
  }
  for (uint32_t address = 0; address < 0x10000; ++address) {
    machine.memory.ram[address] = static_cast<uint8_t>(address * 37 + (address >> 8) * 11);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SYSTEM_ROM AMSDOS_ROM idle|idle-render|busy|busy-render|raster-bars [FRAMES]\n",
                 argv[0]);
    return 2;
  }
  const std::string_view name = argv[3];
  const int frames = argc > 4 ? std::max(1, std::atoi(argv[4])) : 100;
  corvina::Config config;
  config.rom.system = argv[1];
  config.rom.amsdos = argv[2];
  Session session{corvina::build_machine_from_config(config), {}, name.ends_with("-render")};
  if (name == "raster-bars") {
    make_raster_bars(session.machine);
    const auto start = std::chrono::steady_clock::now();
    measured_renders(session, frames);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%s: %d frames, %.3f ms per frame\n", argv[3], frames, elapsed.count() * 1e3 / frames);
    return 0;
  }
  if (!name.starts_with("idle") && !name.starts_with("busy")) {
    std::fprintf(stderr, "Error: \"unknown case %s\"\n", argv[3]);
    return 2;
  }
  const corvina::Result<void> loaded = corvina::load_roms(session.machine);
  if (!loaded.ok()) {
    std::fprintf(stderr, "Error: \"%s\"\n", loaded.error().message.c_str());
    return 1;
  }
  for (int i = 0; i < BOOT_FRAMES; ++i) corvina::run_frame(session.machine);
  if (name.starts_with("busy") &&
      !corvina::bench::start_busy_program(session.machine,
                                          [&](corvina::Autotype* typing) { corvina::run_frame(session.machine, typing); })) {
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  measured_frames(session, frames);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%s: %d frames, %.3f ms per frame\n", argv[3], frames, elapsed.count() * 1e3 / frames);
  (void)corvina::take_log_messages();
  return 0;
}
