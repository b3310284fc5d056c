// Console command lines, one per input line, run against a machine built
// without ROM files, with a few hundred machine steps after each. Lines
// holding '/' are left out, so file commands can only name files inside the
// fuzzer's private folder.
#include <cstdint>
#include <string_view>

#include "core/debugger/console.h"
#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "fuzz_support.h"

using namespace corvina;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find('/') != std::string_view::npos) return -1;  // keep it out of the corpus
  Machine machine = build_machine_from_config(Config{});
  size_t start = 0;
  int lines = 0;
  while (start <= text.size() && lines++ < 32) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const ConsoleCommand command = parse_console_command(text.substr(start, end - start));
    (void)execute_console_command(machine, command);
    for (int i = 0; i < 300; ++i) step_machine(machine);
    start = end + 1;
  }
  fuzz::drop_log();
  fuzz::empty_private_folder();
  return 0;
}
