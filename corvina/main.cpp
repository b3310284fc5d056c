// The corvina program: the Amstrad CPC 6128 emulator.
#include <iostream>
#include <string>
#include <vector>

// After a C++ header, which defines __GLIBC__ where glibc is the C library.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "corvina/app/app_main.h"
#include "corvina/app/main_loop.h"
#include "corvina/app/quit_signals.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Window-sized buffers (the software GPU driver's swapchain images, made
  // again at every resize) go back to the system when freed. glibc would
  // raise its mmap threshold after the first such free and serve the next
  // ones from the heap, which kept 20 to 30 MB after a few hundred resizes
  // of the main window (measured under Xvfb with lavapipe); a fixed
  // threshold keeps that at well under 1 MB.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
  // Until the main loop's SDL can turn them into a quit event.
  corvina::hold_quit_signals();
  const std::vector<std::string> args(argv, argv + argc);
  return corvina::app_main(args, corvina::run_main_loop, std::cerr);
}
