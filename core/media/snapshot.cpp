#include "core/media/snapshot.h"

#include <algorithm>
#include <string>

#include "base/applog.h"
#include "base/check.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "base/text_format.h"
#include "config/paths.h"
#include "core/chips/memory.h"
#include "core/chips/ppi.h"
#include "core/chips/psg.h"
#include "core/machine/machine.h"
#include "core/machine/tape.h"

namespace corvina {
namespace {

constexpr std::string_view SNA_SIGNATURE = "MV - SNA";
constexpr uint8_t SAVED_VERSION = 1;
constexpr uint8_t MODEL_6128 = 2;
constexpr uint8_t BORDER_PEN = 16;
constexpr size_t KB_BYTES = 1024;
// The memory size field counts whole 64 KB banks; its low six bits are noise.
constexpr uint16_t MEMORY_KB_BANK_MASK = 0xFFC0;

// The PPI's ports as ppi_write decodes them (address bits 9-8).
constexpr uint16_t PPI_PORT_A = 0xF400;
constexpr uint16_t PPI_PORT_C = 0xF600;
constexpr uint16_t PPI_CONTROL_PORT = 0xF700;
// The gate array's standard port: a RAM configuration through it maps no
// expansion bank.
constexpr uint16_t GATE_ARRAY_PORT = 0x7F00;
constexpr uint8_t GATE_ARRAY_RAM_FUNCTION = 0xC0;

// The header, once its length has been checked: every field offset is below
// SNA_HEADER_BYTES, so reads through it stay inside the file.
class SnaHeader {
 public:
  explicit SnaHeader(std::span<const uint8_t> bytes) : bytes_(bytes.first(SNA_HEADER_BYTES)) {}
  uint8_t byte(size_t offset) const { return bytes_[offset]; }
  uint16_t word(size_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }

 private:
  std::span<const uint8_t> bytes_;
};

void put_word(std::vector<uint8_t>& file, size_t offset, uint16_t value) {
  file[offset] = static_cast<uint8_t>(value);
  file[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The RAM a power cycle would give this machine: the extra banks come from
// the configuration copy (which "ram" may have changed), capped as
// new_memory caps them.
size_t ram_bytes_after_power_cycle(const Machine& machine) {
  const uint32_t banks = std::min(machine.config.memory.extra_ram_banks, MAX_EXTRA_RAM_BANKS);
  return BASE_RAM_BYTES + size_t{EXTRA_BANK_BYTES} * banks;
}

void set_tape_motor_from_port_c(Machine& machine) {
  const uint8_t motor = (machine.ppi.port_c >> 4) & 1;
  machine.tape.with([&](TapeDeck& deck) { deck.motor = motor; });
}

void load_cpu(Machine& machine, const SnaHeader& header) {
  RegisterSet& main = machine.cpu.main;
  main.flags = unpack_flags(header.byte(sna::F));
  main.a = header.byte(sna::A);
  main.b = header.byte(sna::B);
  main.c = header.byte(sna::C);
  main.d = header.byte(sna::D);
  main.e = header.byte(sna::E);
  main.h = header.byte(sna::H);
  main.l = header.byte(sna::L);
  set_ix(main, header.word(sna::IX));
  set_iy(main, header.word(sna::IY));
  main.sp = header.word(sna::SP);
  main.pc = header.word(sna::PC);
  main.i = header.byte(sna::I);
  main.r = header.byte(sna::R);

  RegisterSet& alternate = machine.cpu.alternate;
  alternate.flags = unpack_flags(header.byte(sna::ALTERNATE_F));
  alternate.a = header.byte(sna::ALTERNATE_F + 1);
  alternate.c = header.byte(sna::ALTERNATE_F + 2);
  alternate.b = header.byte(sna::ALTERNATE_F + 3);
  alternate.e = header.byte(sna::ALTERNATE_F + 4);
  alternate.d = header.byte(sna::ALTERNATE_F + 5);
  alternate.l = header.byte(sna::ALTERNATE_F + 6);
  alternate.h = header.byte(sna::ALTERNATE_F + 7);

  machine.cpu.iff1 = header.byte(sna::IFF1) != 0;
  machine.cpu.iff2 = header.byte(sna::IFF2) != 0;
  const uint8_t mode = header.byte(sna::INTERRUPT_MODE);
  machine.cpu.interrupt_mode = mode < 3 ? mode : 0;
}

void load_gate_array(Machine& machine, const SnaHeader& header) {
  for (size_t pen = 0; pen < machine.inks.size(); ++pen) {
    machine.inks[pen] = header.byte(sna::INKS + pen) & 0x1F;
  }
  machine.border = header.byte(sna::BORDER) & 0x1F;
  const uint8_t pen = header.byte(sna::SELECTED_PEN);
  machine.selected_pen = (pen & 0x10) != 0 ? BORDER_PEN : static_cast<uint8_t>(pen & 0x0F);

  const uint8_t config = header.byte(sna::GATE_ARRAY_CONFIG);
  machine.screen_mode = config & 3;
  memory_set_rom_enables(machine.memory, (config & 0x04) == 0, (config & 0x08) == 0);
  if ((config & 0x10) != 0) {
    // As the gate array's own interrupt reset does.
    machine.interrupt_line_counter = 0;
    machine.interrupt_requested = 0;
    machine.interrupt_cancel = 1;
  }
  memory_select_ram(machine.memory, GATE_ARRAY_PORT,
                    static_cast<uint8_t>(GATE_ARRAY_RAM_FUNCTION | (header.byte(sna::RAM_CONFIG) & 7)));
}

void load_crtc(Machine& machine, const SnaHeader& header) {
  for (size_t r = 0; r < CRTC_REGISTER_COUNT; ++r) {
    machine.crtc.registers[r] = header.byte(sna::CRTC_REGISTERS + r);
  }
  machine.crtc.selected_register = header.byte(sna::CRTC_SELECTED) & 0x1F;
}

// Replayed as the CPU's OUTs would set it, so the keyboard line, the AY
// latch and the tape motor follow the ports. Port B is an input.
void load_ppi(Machine& machine, const SnaHeader& header) {
  ppi_write(machine.ppi, PPI_CONTROL_PORT, header.byte(sna::PPI_CONTROL), machine.psg);
  set_tape_motor_from_port_c(machine);
  ppi_write(machine.ppi, PPI_PORT_A, header.byte(sna::PPI_A), machine.psg);
  ppi_write(machine.ppi, PPI_PORT_C, header.byte(sna::PPI_C), machine.psg);
  set_tape_motor_from_port_c(machine);
}

void load_ay(Machine& machine, const SnaHeader& header) {
  for (uint8_t r = 0; r < machine.psg.registers.size(); ++r) {
    psg_write_register(machine.psg, r, header.byte(sna::AY_REGISTERS + r));
  }
  machine.psg.selected_register = header.byte(sna::AY_SELECTED);
}

// The first frame after the load must be drawn with the loaded palette, not
// with lines captured before it.
void reset_line_tables(Machine& machine) {
  const LineAttributes current{machine.screen_mode, machine.inks, machine.border};
  machine.line_attributes.fill(current);
  for (std::vector<uint8_t>& bytes : machine.line_bytes) bytes.clear();
}

}  // namespace

std::vector<uint8_t> serialize_sna(const Machine& machine) {
  std::vector<uint8_t> file(SNA_SAVED_FILE_BYTES, 0);
  std::copy(SNA_SIGNATURE.begin(), SNA_SIGNATURE.end(), file.begin());
  file[sna::VERSION] = SAVED_VERSION;

  const RegisterSet& main = machine.cpu.main;
  file[sna::F] = pack_flags(main.flags);
  file[sna::A] = main.a;
  file[sna::C] = main.c;
  file[sna::B] = main.b;
  file[sna::E] = main.e;
  file[sna::D] = main.d;
  file[sna::L] = main.l;
  file[sna::H] = main.h;
  file[sna::R] = main.r;
  file[sna::I] = main.i;
  file[sna::IFF1] = machine.cpu.iff1 ? 1 : 0;
  file[sna::IFF2] = machine.cpu.iff2 ? 1 : 0;
  put_word(file, sna::IX, get_ix(main));
  put_word(file, sna::IY, get_iy(main));
  put_word(file, sna::SP, main.sp);
  put_word(file, sna::PC, main.pc);
  file[sna::INTERRUPT_MODE] = machine.cpu.interrupt_mode;

  const RegisterSet& alternate = machine.cpu.alternate;
  file[sna::ALTERNATE_F] = pack_flags(alternate.flags);
  file[sna::ALTERNATE_F + 1] = alternate.a;
  file[sna::ALTERNATE_F + 2] = alternate.c;
  file[sna::ALTERNATE_F + 3] = alternate.b;
  file[sna::ALTERNATE_F + 4] = alternate.e;
  file[sna::ALTERNATE_F + 5] = alternate.d;
  file[sna::ALTERNATE_F + 6] = alternate.l;
  file[sna::ALTERNATE_F + 7] = alternate.h;

  file[sna::SELECTED_PEN] = machine.selected_pen;
  std::copy(machine.inks.begin(), machine.inks.end(), file.begin() + sna::INKS);
  file[sna::BORDER] = machine.border;
  const Memory& memory = machine.memory;
  file[sna::GATE_ARRAY_CONFIG] = static_cast<uint8_t>((machine.screen_mode & 3) |
                                                      (memory.lower_rom_enabled != 0 ? 0 : 0x04) |
                                                      (memory.upper_rom_enabled != 0 ? 0 : 0x08));
  file[sna::RAM_CONFIG] = memory.ram_config & 7;
  file[sna::CRTC_SELECTED] = machine.crtc.selected_register;
  std::copy(machine.crtc.registers.begin(), machine.crtc.registers.end(), file.begin() + sna::CRTC_REGISTERS);
  file[sna::UPPER_ROM] = memory.upper_rom_select;
  file[sna::PPI_A] = machine.ppi.port_a;
  file[sna::PPI_B] = machine.ppi.port_b;
  file[sna::PPI_C] = machine.ppi.port_c;
  file[sna::PPI_CONTROL] = machine.ppi.control;
  file[sna::AY_SELECTED] = machine.psg.selected_register;
  std::copy(machine.psg.registers.begin(), machine.psg.registers.end(), file.begin() + sna::AY_REGISTERS);
  put_word(file, sna::MEMORY_KB, SNA_SAVED_KB);

  CHECK(memory.ram.size() >= BASE_RAM_BYTES);
  std::copy_n(memory.ram.begin(), BASE_RAM_BYTES, file.begin() + SNA_HEADER_BYTES);
  return file;
}

Result<void> save_snapshot(const Machine& machine, const std::filesystem::path& path) {
  const std::vector<uint8_t> file = serialize_sna(machine);
  Result<void> written = replace_file_bytes(path, file);
  if (!written.ok()) return written;
  log_message(format("Snapshot saved: {}", path.string()));
  return {};
}

Result<void> apply_sna(Machine& machine, std::string_view path, std::span<const uint8_t> bytes) {
  // Everything the file can be rejected for is checked before the power
  // cycle, so a bad file costs the user nothing.
  if (bytes.size() < SNA_HEADER_BYTES ||
      !std::equal(SNA_SIGNATURE.begin(), SNA_SIGNATURE.end(), bytes.begin())) {
    return make_error(format("{} is not a .SNA snapshot", path));
  }
  const SnaHeader header(bytes);
  const uint16_t kb = header.word(sna::MEMORY_KB) & MEMORY_KB_BANK_MASK;
  if (kb == 0) {
    return make_error(format(
        "{}: memory stored in MEM0-MEM8 chunks (compressed v3 snapshot), which this emulator cannot read", path));
  }
  const size_t memory_bytes = size_t{kb} * KB_BYTES;
  const size_t bytes_after_header = bytes.size() - SNA_HEADER_BYTES;
  if (bytes_after_header < memory_bytes) {
    return make_error(format("{}: truncated, header announces {} KB of RAM but only {} bytes follow it", path,
                             kb, bytes_after_header));
  }
  const uint8_t version = header.byte(sna::VERSION);
  const uint8_t model = header.byte(sna::CPC_MODEL);
  if (version > 1 && model != MODEL_6128) {
    log_message(format(
        "Snapshot was taken on CPC model {} (0=464, 1=664, 2=6128); loading it on the emulated 6128 anyway.",
        model));
  }
  // Known before the power cycle too: the RAM it allocates follows the
  // configuration copy.
  const size_t ram_bytes = ram_bytes_after_power_cycle(machine);
  if (memory_bytes > ram_bytes) {
    return make_error(format("{}: snapshot holds {} KB of RAM, more than this machine has ({} KB)", path, kb,
                             ram_bytes / KB_BYTES));
  }

  // The ROMs' outcome is the power cycle's own log line; the state below is
  // loaded either way, and a machine left paused can be started by hand.
  power_cycle(machine);
  CHECK(machine.memory.ram.size() >= memory_bytes);

  const std::span<const uint8_t> memory_image = bytes.subspan(SNA_HEADER_BYTES, memory_bytes);
  std::copy(memory_image.begin(), memory_image.end(), machine.memory.ram.begin());
  load_cpu(machine, header);
  load_gate_array(machine, header);
  load_crtc(machine, header);
  memory_select_upper_rom(machine.memory, header.byte(sna::UPPER_ROM));
  load_ppi(machine, header);
  load_ay(machine, header);
  reset_line_tables(machine);
  log_message(format("Snapshot loaded: {} (version {}, {} KB)", path, version, kb));
  return {};
}

Result<void> read_snapshot_file(Machine& machine, const std::filesystem::path& path) {
  // The header first: a file that is not a snapshot (a disk image, a film
  // dropped by mistake) is refused after 256 bytes, and of a snapshot only
  // the memory its header announces is read.
  Result<std::vector<uint8_t>> header = read_file_prefix(path, SNA_HEADER_BYTES);
  if (!header.ok()) return header.error();
  if (header.value().size() < SNA_HEADER_BYTES ||
      !std::equal(SNA_SIGNATURE.begin(), SNA_SIGNATURE.end(), header.value().begin())) {
    return make_error(format("{} is not a .SNA snapshot", path.string()));
  }
  const size_t kb = SnaHeader(header.value()).word(sna::MEMORY_KB) & MEMORY_KB_BANK_MASK;
  Result<std::vector<uint8_t>> bytes = read_file_prefix(path, SNA_HEADER_BYTES + kb * KB_BYTES);
  if (!bytes.ok()) return bytes.error();
  return apply_sna(machine, path.string(), bytes.value());
}

Result<void> load_snapshot_file(Machine& machine, std::string_view name) {
  const std::string path = resolve_snapshot_load_path(machine.config.file, name);
  return read_snapshot_file(machine, path);
}

}  // namespace corvina
