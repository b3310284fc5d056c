// Cost of one presented frame of the main window's renderer, the way the
// main loop calls it: 800 x 600 RGB in, letterboxed picture presented. Run
// under a private Xvfb display with Mesa's software Vulkan driver limited to
// two threads (LP_NUM_THREADS=2), as the program runs on a two-core machine.
// "Time" is wall-clock milliseconds per presented frame, "CPU" the whole
// process's CPU time per frame (lavapipe's threads included).
//
// Not part of the test run: ./gpu_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gpu/frame_renderer.h"
#include "gpu/gpu_instance.h"
#include "support/xvfb.h"

namespace {

using namespace corvina;

struct BenchWindow {
  SDL_Window* window = nullptr;
  FrameRenderer renderer;
  std::vector<uint8_t> frame;
};

BenchWindow* bench_window = nullptr;

std::vector<uint8_t> busy_frame() {
  std::vector<uint8_t> rgb(size_t{800} * 600 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = static_cast<uint8_t>(i * 37 + (i >> 11) * 11);
  }
  return rgb;
}

void draw_panel(ImGuiContext*) {
  ImGui::SetNextWindowPos(ImVec2(40, 40));
  ImGui::Begin("Configuration", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  for (int line = 0; line < 20; ++line) {
    ImGui::Text("Setting %d: a line of text in the panel", line);
  }
  ImGui::End();
}

void presented_frames(benchmark::State& state, int width, int height, bool crt, bool ui) {
  BenchWindow& w = *bench_window;
  SDL_SetWindowSize(w.window, width, height);
  for (int i = 0; i < 20; ++i) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_Delay(5);
  }
  resize_frame_renderer(w.renderer);
  w.renderer.crt_enabled = crt;
  const UiCallback callback = ui ? UiCallback(draw_panel) : UiCallback();
  for (int i = 0; i < 5; ++i) {
    render_main_window(w.renderer, w.frame, callback);
  }
  const SurfaceSize size = surface_size(w.renderer);
  if (size.width != static_cast<uint32_t>(width) || size.height != static_cast<uint32_t>(height)) {
    state.SkipWithError("the window did not take the wanted size");
    return;
  }
  const uint64_t builds = swapchain_build_count(w.renderer);
  for (auto _ : state) {
    render_main_window(w.renderer, w.frame, callback);
  }
  // Should stay 0: a rebuild inside the loop would mean a stale swapchain.
  state.counters["rebuilds"] = static_cast<double>(swapchain_build_count(w.renderer) - builds);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

void BM_Frame800x600(benchmark::State& state) { presented_frames(state, 800, 600, false, false); }
void BM_Crt800x600(benchmark::State& state) { presented_frames(state, 800, 600, true, false); }
void BM_Frame1600x1200(benchmark::State& state) { presented_frames(state, 1600, 1200, false, false); }
void BM_Crt1600x1200(benchmark::State& state) { presented_frames(state, 1600, 1200, true, false); }
void BM_FrameWithPanel800x600(benchmark::State& state) { presented_frames(state, 800, 600, false, true); }

BENCHMARK(BM_Frame800x600)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_Crt800x600)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_Frame1600x1200)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_Crt1600x1200)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_FrameWithPanel800x600)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  setenv("LP_NUM_THREADS", "2", 1);
  // A private display, stopped by its process id when main returns.
  corvina::test::XvfbDisplay display(2048, 1536);
  if (!display.ok()) {
    std::fprintf(stderr, "Xvfb: %s\n", display.error().c_str());
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    GpuInstanceOptions options;
    options.validation = false;
    Result<GpuInstance> instance = create_gpu_instance(options);
    if (!instance) {
      std::fprintf(stderr, "%s\n", instance.error().message.c_str());
      SDL_Quit();
      return 1;
    }
    auto w = std::make_unique<BenchWindow>();
    w->window = SDL_CreateWindow("gpu bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 800, 600, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    Result<FrameRenderer> renderer =
        w->window ? create_frame_renderer(instance.value(), w->window, 800, 600)
                  : Result<FrameRenderer>(make_error(SDL_GetError()));
    if (!renderer) {
      std::fprintf(stderr, "%s\n", renderer.error().message.c_str());
      status = 1;
    } else {
      w->renderer = std::move(renderer).value();
      w->frame = busy_frame();
      bench_window = w.get();
      benchmark::RunSpecifiedBenchmarks();
      bench_window = nullptr;
      w->renderer = FrameRenderer();
    }
    if (w->window != nullptr) {
      SDL_DestroyWindow(w->window);
    }
  }
  SDL_Quit();
  benchmark::Shutdown();
  return status;
}
