// The corvina program: the Amstrad CPC 6128 emulator.
#include <iostream>
#include <string>
#include <vector>

#include "corvina/app/app_main.h"
#include "corvina/app/main_loop.h"
#include "corvina/app/quit_signals.h"

int main(int argc, char** argv) {
  // Until the main loop's SDL can turn them into a quit event.
  corvina::hold_quit_signals();
  const std::vector<std::string> args(argv, argv + argc);
  return corvina::app_main(args, corvina::run_main_loop, std::cerr);
}
