// Emulated speed of the Z80 core against the z80ex library as a baseline.
//
// Workload: the first N T-states (default 2,000,000,000) of ZEXDOC, a mix of
// every instruction group, run from the same memory image on both cores.
// BDOS calls return at once (a RET at 0005h), so no console work is timed.
// Each core runs three times; the best time of each is reported.
//
// Usage: z80_bench [path/to/zexdoc.com] [tstates]
// Without a path it looks under $CORVINA_TESTDATA or ../shared/testdata.
#include <z80ex/z80ex.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/flat_bus.h"
#include "z80/cpu.h"

namespace {

using Memory = std::array<uint8_t, 65536>;

std::filesystem::path default_program_path() {
  if (const char* root = std::getenv("CORVINA_TESTDATA"); root && *root) {
    return std::filesystem::path(root) / "z80" / "zexdoc.com";
  }
  return std::filesystem::path(CORVINA_SOURCE_DIR) / ".." / "shared" / "testdata" / "z80" / "zexdoc.com";
}

// Program at 0100h; 0005h: RET with the TPA top F000h in the word at 0006h.
std::unique_ptr<Memory> make_image(const std::vector<uint8_t>& program) {
  auto memory = std::make_unique<Memory>();
  for (size_t i = 0; i < program.size() && 0x100 + i < memory->size(); ++i) (*memory)[0x100 + i] = program[i];
  (*memory)[0x0005] = 0xC9;
  (*memory)[0x0006] = 0x00;
  (*memory)[0x0007] = 0xF0;
  return memory;
}

uint32_t checksum(const Memory& memory) {
  uint32_t sum = 0;
  for (uint8_t byte : memory) sum = sum * 31 + byte;
  return sum;
}

struct Result {
  double seconds = 0;
  uint64_t tstates = 0;
  uint32_t memory_checksum = 0;
  double mhz() const { return static_cast<double>(tstates) / seconds / 1e6; }
};

// Not inlined, so that callgrind can count it alone
// (--toggle-collect='*run_corvina*').
__attribute__((noinline)) Result run_corvina(const Memory& image, uint64_t limit) {
  auto bus = std::make_unique<corvina::test::FlatBus>();
  bus->memory = image;
  corvina::Z80Cpu cpu;
  cpu.main.pc = 0x0100;
  cpu.main.sp = 0xF000;
  Result result;
  const auto start = std::chrono::steady_clock::now();
  uint64_t tstates = 0;
  while (tstates < limit) tstates += corvina::run_instruction(cpu, *bus);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.tstates = tstates;
  result.memory_checksum = checksum(bus->memory);
  return result;
}

Z80EX_BYTE z80ex_read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* memory) {
  return (*static_cast<Memory*>(memory))[address];
}
void z80ex_write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* memory) {
  (*static_cast<Memory*>(memory))[address] = value;
}
Z80EX_BYTE z80ex_port_read(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
void z80ex_port_write(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE z80ex_int_read(Z80EX_CONTEXT*, void*) { return 0xFF; }

Result run_z80ex(const Memory& image, uint64_t limit) {
  auto memory = std::make_unique<Memory>(image);
  Z80EX_CONTEXT* cpu = z80ex_create(z80ex_read, memory.get(), z80ex_write, memory.get(), z80ex_port_read, nullptr,
                                    z80ex_port_write, nullptr, z80ex_int_read, nullptr);
  z80ex_set_reg(cpu, regPC, 0x0100);
  z80ex_set_reg(cpu, regSP, 0xF000);
  Result result;
  const auto start = std::chrono::steady_clock::now();
  uint64_t tstates = 0;
  while (tstates < limit) tstates += static_cast<uint64_t>(z80ex_step(cpu));
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.tstates = tstates;
  result.memory_checksum = checksum(*memory);
  z80ex_destroy(cpu);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path path = argc > 1 ? std::filesystem::path(argv[1]) : default_program_path();
  const uint64_t limit = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2'000'000'000ULL;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Error: \"cannot open %s\"\n", path.string().c_str());
    return 1;
  }
  const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto image = make_image(program);

  // Best of three runs each, alternating, so that a busy host penalises both alike.
  Result ours, baseline;
  for (int run = 0; run < 3; ++run) {
    const Result corvina_run = run_corvina(*image, limit);
    const Result z80ex_run = run_z80ex(*image, limit);
    if (run == 0 || corvina_run.seconds < ours.seconds) ours = corvina_run;
    if (run == 0 || z80ex_run.seconds < baseline.seconds) baseline = z80ex_run;
  }
  std::printf("workload: %s, %llu T-states\n", path.filename().string().c_str(),
              static_cast<unsigned long long>(limit));
  std::printf("corvina: %8.1f MHz (%.2f s)\n", ours.mhz(), ours.seconds);
  std::printf("z80ex:   %8.1f MHz (%.2f s)\n", baseline.mhz(), baseline.seconds);
  std::printf("ratio:   %8.2fx\n", ours.mhz() / baseline.mhz());
  std::printf("memory checksums: %08x %08x (%s)\n", ours.memory_checksum, baseline.memory_checksum,
              ours.memory_checksum == baseline.memory_checksum ? "same" : "differ");
  return 0;
}
