// The floppy controller driven through the machine's ports, byte by byte as
// the input says, with a blank disk in drive A and, when the first byte asks,
// drive B enabled with a disk too. The image is kept in memory (no file
// behind it); after the run it must stay within the DSK size limit, and
// (up to 1 MB) whatever the writer accepts must read back.
#include <cstdint>

#include "core/chips/dsk.h"
#include "core/chips/fdc.h"
#include "core/machine/io.h"
#include "core/machine/machine.h"
#include "fuzz_support.h"

using namespace corvina;

namespace {

constexpr uint16_t MOTOR_PORT = 0xFA7E;
constexpr uint16_t STATUS_PORT = 0xFB7E;
constexpr uint16_t DATA_PORT = 0xFB7F;

// Write-backs of images of several MB would take most of the time; the
// reader and writer targets cover those.
constexpr uint64_t ROUND_TRIP_CHECK_BYTES = 1024 * 1024;

void check_image(const Drive& drive) {
  if (!drive.tracks) return;
  const uint64_t file_bytes = dsk_file_bytes(*drive.tracks);
  FUZZ_CHECK(file_bytes <= MAX_DSK_FILE_BYTES);
  if (file_bytes > ROUND_TRIP_CHECK_BYTES) return;
  const Result<std::vector<uint8_t>> written = serialize_dsk(*drive.tracks);
  if (written.ok()) FUZZ_CHECK(parse_dsk(written.value()).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static Machine machine = [] {
    Machine built = build_machine_from_config(Config{});
    fuzz::drop_log();
    return built;
  }();
  machine.fdc.with([&](Fdc& fdc) {
    fdc_reset_command_state(fdc);
    fdc.drive_a = Drive{};
    fdc.drive_a.tracks = format_blank_disk();
    fdc.drive_a.inserted = 1;
    fdc.drive_b = Drive{};
    fdc.drive_b_enabled = data[0] & 1;
    if (data[0] & 2) {
      fdc.drive_b.tracks = format_blank_disk();
      fdc.drive_b.inserted = 1;
    }
    fdc.busy_timer = 0;
  });
  // Each operation: one byte, its low two bits the kind, the next byte the
  // value where one is needed. A run of data bytes (kind 3) is repeated so
  // that whole sectors fit in a short input.
  size_t i = 1;
  while (i < size) {
    const uint8_t op = data[i++];
    const uint8_t value = i < size ? data[i] : 0;
    switch (op & 3) {
      case 0:
        machine_port_out(machine, DATA_PORT, value);
        ++i;
        break;
      case 1:
        (void)machine_port_in(machine, (op & 4) != 0 ? STATUS_PORT : DATA_PORT);
        break;
      case 2:
        if ((op & 4) != 0) {
          machine_port_out(machine, MOTOR_PORT, value);
        } else {
          // Time passing: the busy timer and the rotation clock.
          machine.fdc.with([&](Fdc& fdc) {
            const uint32_t tstates = uint32_t{value} << (op >> 4);
            fdc.busy_timer = fdc.busy_timer > tstates ? fdc.busy_timer - tstates : 0;
            fdc.rotation_clock += tstates;
          });
        }
        ++i;
        break;
      case 3: {
        // The same value written (op >> 2) x 64 times, as sector data is.
        const int count = (op >> 2) * 64;
        for (int k = 0; k < count; ++k) machine_port_out(machine, DATA_PORT, value);
        ++i;
        break;
      }
    }
  }
  machine.fdc.with([&](Fdc& fdc) {
    check_image(fdc.drive_a);
    check_image(fdc.drive_b);
  });
  fuzz::drop_log();
  return 0;
}
