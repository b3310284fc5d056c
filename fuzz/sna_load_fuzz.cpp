// The SNA loader on a built machine (no ROM files: the machine runs from
// RAM), then a few thousand instructions of whatever the snapshot set up.
#include <cstdint>
#include <memory>

#include "core/machine/machine.h"
#include "core/machine/step.h"
#include "core/media/snapshot.h"
#include "fuzz_support.h"

using namespace corvina;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Machine> machine = [] {
    auto built = std::make_unique<Machine>(build_machine_from_config(Config{}));
    fuzz::drop_log();
    return built;
  }();
  const Result<void> loaded = apply_sna(*machine, "fuzz.sna", fuzz::bytes_of(data, size));
  if (loaded.ok()) {
    machine->running = 1;
    for (int i = 0; i < 5000; ++i) step_machine(*machine);
    // A saved snapshot of any loaded state loads again.
    const std::vector<uint8_t> saved = serialize_sna(*machine);
    FUZZ_CHECK(apply_sna(*machine, "saved.sna", saved).ok());
  }
  fuzz::drop_log();
  return 0;
}
