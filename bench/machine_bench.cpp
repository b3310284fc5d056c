// Speed of the whole emulated machine, headless, and a way to run a CPC
// program without a window and look at the result.
//
//   machine_bench SYSTEM_ROM AMSDOS_ROM [FRAMES] [--render] [--type TEXT] [--png FILE]
//
// Without --type: boots the CPC 6128, then times FRAMES frames (2000 by
// default) of BASIC waiting at "Ready" (the firmware polls the keyboard: the
// CPU never halts) and of a busy BASIC program typed in through the keyboard
// matrix (printing and scrolling: "10 PRINT 12345:GOTO 10"), and prints frames
// per second and the speed as a multiple of real time (the CPC shows 50.08
// frames a second: 312 lines of 64 us). --render draws every frame with
// render_screen as the front end does. The typing's key table is the AZERTY
// keyboard's: SYSTEM_ROM must be the French OS (cpc6128fr.rom); the busy case
// checks the screen for the program's output and fails otherwise.
//
// With --type TEXT: runs FRAMES frames from power-on while TEXT is typed
// automatically as the command line's --autocmd does ("\n" in TEXT is a
// Return), rendering every frame; --png FILE saves the last frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/applog.h"
#include "bench/busy_basic.h"
#include "config/config.h"
#include "core/machine/autotype.h"
#include "core/machine/machine.h"
#include "core/machine/roms.h"
#include "core/machine/step.h"
#include "core/machine/video.h"
#include "core/media/frame_png.h"

namespace {

using corvina::Machine;

constexpr double REAL_FRAMES_PER_SECOND = 4'000'000.0 / 79'872.0;  // 50.08
constexpr int BOOT_FRAMES = 150;
constexpr int RUNS = 3;

struct Options {
  std::string system_rom;
  std::string amsdos_rom;
  int frames = 2000;
  bool render = false;
  std::optional<std::string> text;
  std::optional<std::string> png_path;
};

void print_usage(const char* program) {
  std::fprintf(stderr, "usage: %s SYSTEM_ROM AMSDOS_ROM [FRAMES] [--render] [--type TEXT] [--png FILE]\n",
               program);
}

// "\n" written as two characters on a command line becomes a Return.
std::string unescape_newlines(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--render") {
      options.render = true;
    } else if ((arg == "--type" || arg == "--png") && i + 1 < argc) {
      (arg == "--type" ? options.text : options.png_path) = argv[++i];
    } else if (!arg.starts_with("--") && positional < 3) {
      if (positional == 0) options.system_rom = arg;
      if (positional == 1) options.amsdos_rom = arg;
      if (positional == 2) options.frames = std::max(1, std::atoi(argv[i]));
      ++positional;
    } else {
      return std::nullopt;
    }
  }
  if (positional < 2) return std::nullopt;
  if (options.text) options.text = unescape_newlines(*options.text);
  return options;
}

struct Session {
  Machine machine;
  corvina::FrameBuffer frame;
  bool render = false;

  uint32_t run_frame(corvina::Autotype* typing = nullptr) {
    const uint32_t tstates = corvina::run_frame(machine, typing);
    if (render) corvina::render_screen(machine, frame);
    return tstates;
  }
};

double time_frames(Session& session, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) session.run_frame();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

void print_speed(const char* name, int frames, double seconds) {
  const double fps = frames / seconds;
  std::printf("%-12s %6d frames  %9.1f frames/s  %6.1fx real time\n", name, frames, fps,
              fps / REAL_FRAMES_PER_SECOND);
}

void report(const char* name, Session& session, int frames) {
  double best = 1e30;
  for (int run = 0; run < RUNS; ++run) best = std::min(best, time_frames(session, frames));
  print_speed(name, frames, best);
}

int run_benchmark(Session& session, int frames) {
  for (int i = 0; i < BOOT_FRAMES; ++i) session.run_frame();
  report(session.render ? "idle+render" : "BASIC idle", session, frames);
  if (!corvina::bench::start_busy_program(session.machine,
                                          [&](corvina::Autotype* typing) { session.run_frame(typing); })) {
    return 1;
  }
  report(session.render ? "busy+render" : "BASIC busy", session, frames);
  return 0;
}

int run_typed_program(Session& session, const std::string& text, int frames) {
  corvina::Autotype typing = corvina::parse_autotype_text(text);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) session.run_frame(&typing);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  print_speed("typed+render", frames, elapsed.count());
  if (typing.state != corvina::AutotypeState::Done) {
    std::fprintf(stderr, "note: the text was not typed completely in %d frames\n", frames);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    print_usage(argv[0]);
    return 2;
  }
  corvina::Config config;
  config.rom.system = options->system_rom;
  config.rom.amsdos = options->amsdos_rom;
  Session session{corvina::build_machine_from_config(config), {}, options->render || options->text || options->png_path};
  const corvina::Result<void> loaded = corvina::load_roms(session.machine);
  if (!loaded.ok()) {
    std::fprintf(stderr, "Error: \"%s\"\n", loaded.error().message.c_str());
    return 1;
  }

  const int status = options->text ? run_typed_program(session, *options->text, options->frames)
                                   : run_benchmark(session, options->frames);
  for (const std::string& line : corvina::take_log_messages()) std::fprintf(stderr, "%s\n", line.c_str());
  if (status == 0 && options->png_path) {
    const corvina::Result<void> written = corvina::write_frame_png(session.frame, *options->png_path);
    if (!written.ok()) {
      std::fprintf(stderr, "Error: \"%s\"\n", written.error().message.c_str());
      return 1;
    }
    std::printf("last frame written to %s\n", options->png_path->c_str());
  }
  return status;
}
