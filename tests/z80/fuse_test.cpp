// The FUSE emulator's Z80 core tests: for each case, registers (MEMPTR
// included), memory, port writes and T-states after running from a given
// state for at least a given number of T-states.
//
// The harness follows FUSE's own runner: memory starts as repeated
// DE AD BE EF, a port read returns the high byte of the port address, and
// steps run while fewer T-states than asked for have passed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/testdata.h"
#include "z80/cpu.h"

namespace corvina {
namespace {

// One run of consecutive bytes from one memory line of the test files, stored from address upward
// by apply_blocks.
struct MemoryBlock {
  uint16_t address = 0;
  std::vector<uint8_t> bytes;
};

// One register line plus the i r iff1 iff2 im halted tstates line; in a case's initial state
// tstates is the count to reach before stopping, in the expected state the count reached.
struct FuseState {
  std::array<uint16_t, 13> words{};  // AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR
  unsigned i = 0, r = 0, iff1 = 0, iff2 = 0, im = 0, halted = 0;
  uint64_t tstates = 0;
};

// One OUT as the CPU made it; the defaulted equality lets EXPECT_EQ compare whole vectors, order
// included.
struct PortWriteEvent {
  uint16_t port = 0;
  uint8_t value = 0;
  friend bool operator==(const PortWriteEvent&, const PortWriteEvent&) = default;
};

struct FuseCase {
  std::string name;
  FuseState initial;
  std::vector<MemoryBlock> memory;
  FuseState expected;
  std::vector<MemoryBlock> expected_memory;
  std::vector<PortWriteEvent> expected_port_writes;
};

// The bus run_instruction drives: a flat 64 KiB memory, port reads answering with the high address
// byte, and port writes recorded in order for comparison.
struct FuseBus {
  std::array<uint8_t, 65536> memory{};
  std::vector<PortWriteEvent> port_writes;

  uint8_t read_byte(uint16_t address) const { return memory[address]; }
  void write_byte(uint16_t address, uint8_t value) { memory[address] = value; }
  // Little-endian; the cast on address + 1 wraps 0xFFFF to 0x0000, so a word read at the top of
  // memory takes its high byte from address 0.
  uint16_t read_word(uint16_t address) const {
    return static_cast<uint16_t>(memory[address] | (memory[static_cast<uint16_t>(address + 1)] << 8));
  }
  void write_word(uint16_t address, uint16_t value) {
    write_byte(address, static_cast<uint8_t>(value));
    write_byte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  }
  // For example, reading port 0x12FE returns 0x12.
  uint8_t port_in(uint16_t port) { return static_cast<uint8_t>(port >> 8); }
  void port_out(uint16_t port, uint8_t value) { port_writes.push_back({port, value}); }
};

// Reads thirteen hex words, then i and r in hex and the rest in decimal; returns false at the
// first field that fails to parse, which load_cases takes as the end of input.
bool read_state(std::istream& in, FuseState& state) {
  for (uint16_t& word : state.words) {
    if (!(in >> std::hex >> word)) return false;
  }
  // std::hex stays set on the stream, so the switch to std::dec before iff1 is what makes the last
  // five fields decimal.
  return static_cast<bool>(in >> std::hex >> state.i >> state.r >> std::dec >> state.iff1 >> state.iff2 >>
                           state.im >> state.halted >> state.tstates);
}

// Lines "<address> <byte> ... -1", ended by a lone "-1" (tests.in) or by a
// blank line or the end of the file (tests.expected).
std::vector<MemoryBlock> read_memory_lines(std::istream& in) {
  std::vector<MemoryBlock> blocks;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    // A line with no field ends the list just as a lone -1 does; that line is consumed, not pushed
    // back.
    if (!(fields >> first) || first == "-1") break;
    MemoryBlock block;
    block.address = static_cast<uint16_t>(std::stoul(first, nullptr, 16));
    std::string byte;
    while (fields >> byte && byte != "-1") block.bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Pairs the two files by position: all cases are read from tests.in first, then each name line of
// tests.expected must match the case at the same index. A mismatch fails the test and returns no
// cases, so the size assertion in the test fails too.
std::vector<FuseCase> load_cases(const std::filesystem::path& in_path, const std::filesystem::path& expected_path) {
  std::vector<FuseCase> cases;
  std::ifstream in(in_path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    FuseCase test_case;
    test_case.name = line;
    // A name line not followed by a complete state stops the reading, and that case is dropped.
    if (!read_state(in, test_case.initial)) break;
    // Consumes the newline left after tstates so read_memory_lines starts on the first memory line
    // rather than an empty remainder.
    std::getline(in, line);  // rest of the state line
    test_case.memory = read_memory_lines(in);
    cases.push_back(std::move(test_case));
  }

  std::ifstream expected(expected_path);
  size_t index = 0;
  while (std::getline(expected, line)) {
    if (line.empty()) continue;
    if (index >= cases.size() || cases[index].name != line) {
      ADD_FAILURE() << "tests.expected out of step with tests.in at " << line;
      return {};
    }
    FuseCase& test_case = cases[index++];
    // Bus events are indented; the register lines are not.
    while (expected.peek() == ' ') {
      std::getline(expected, line);
      std::istringstream fields(line);
      uint64_t time = 0;
      std::string type, address, data;
      fields >> time >> type >> address >> data;
      // Only port writes are kept; every other event type is read and discarded, since the bus
      // records nothing else.
      if (type == "PW") {
        test_case.expected_port_writes.push_back({static_cast<uint16_t>(std::stoul(address, nullptr, 16)),
                                                  static_cast<uint8_t>(std::stoul(data, nullptr, 16))});
      }
    }
    if (!read_state(expected, test_case.expected)) break;
    // Same as in tests.in: skip the remainder of the state line before the memory lines.
    std::getline(expected, line);
    test_case.expected_memory = read_memory_lines(expected);
  }
  // Catches tests.expected ending early, which the name check above cannot see.
  if (index != cases.size()) ADD_FAILURE() << "tests.expected has " << index << " results for " << cases.size() << " tests";
  return cases;
}

// Address 0 gets DE, 1 AD, 2 BE, 3 EF, 4 DE again, and so on to the top.
void fill_fuse_memory(std::array<uint8_t, 65536>& memory) {
  constexpr std::array<uint8_t, 4> pattern = {0xDE, 0xAD, 0xBE, 0xEF};
  for (size_t address = 0; address < memory.size(); ++address) memory[address] = pattern[address % 4];
}

// address is 16-bit, so a block running past 0xFFFF continues at 0x0000 instead of leaving the
// array.
void apply_blocks(std::array<uint8_t, 65536>& memory, const std::vector<MemoryBlock>& blocks) {
  for (const MemoryBlock& block : blocks) {
    uint16_t address = block.address;
    for (uint8_t byte : block.bytes) memory[address++] = byte;
  }
}

// Splits each AF word into A (high byte) and the flag byte through unpack_flags; IX, IY, SP, PC
// and MEMPTR (wz) go only to the main set, in the order of FuseState's words.
void load_state(Z80Cpu& cpu, const FuseState& state) {
  const auto& w = state.words;
  cpu.main.a = static_cast<uint8_t>(w[0] >> 8);
  cpu.main.flags = unpack_flags(static_cast<uint8_t>(w[0]));
  set_bc(cpu.main, w[1]);
  set_de(cpu.main, w[2]);
  set_hl(cpu.main, w[3]);
  cpu.alternate.a = static_cast<uint8_t>(w[4] >> 8);
  cpu.alternate.flags = unpack_flags(static_cast<uint8_t>(w[4]));
  set_bc(cpu.alternate, w[5]);
  set_de(cpu.alternate, w[6]);
  set_hl(cpu.alternate, w[7]);
  set_ix(cpu.main, w[8]);
  set_iy(cpu.main, w[9]);
  cpu.main.sp = w[10];
  cpu.main.pc = w[11];
  cpu.main.wz = w[12];
  cpu.main.i = static_cast<uint8_t>(state.i);
  cpu.main.r = static_cast<uint8_t>(state.r);
  // Any nonzero value counts as set.
  cpu.iff1 = state.iff1 != 0;
  cpu.iff2 = state.iff2 != 0;
  cpu.interrupt_mode = static_cast<uint8_t>(state.im);
  cpu.halted = state.halted != 0;
}

// Rebuilds the same word layout from the CPU; comparing AF words exactly relies on
// pack_flags(unpack_flags(b)) == b, which flags_test checks for every byte.
FuseState save_state(const Z80Cpu& cpu, uint64_t tstates) {
  FuseState state;
  state.words = {pack_af(cpu.main),    get_bc(cpu.main),      get_de(cpu.main),      get_hl(cpu.main),
                 pack_af(cpu.alternate), get_bc(cpu.alternate), get_de(cpu.alternate), get_hl(cpu.alternate),
                 get_ix(cpu.main),     get_iy(cpu.main),      cpu.main.sp,           cpu.main.pc,
                 cpu.main.wz};
  state.i = cpu.main.i;
  state.r = cpu.main.r;
  state.iff1 = cpu.iff1;
  state.iff2 = cpu.iff2;
  state.im = cpu.interrupt_mode;
  state.halted = cpu.halted;
  state.tstates = tstates;
  return state;
}

std::string hex_words(const FuseState& state) {
  std::ostringstream out;
  out << std::hex;
  for (uint16_t word : state.words) out << word << ' ';
  out << "| i=" << state.i << " r=" << state.r << std::dec << " iff=" << state.iff1 << state.iff2
      << " im=" << state.im << " halted=" << state.halted << " t=" << state.tstates;
  return out.str();
}

// Compares every field, tstates included, so an instruction with the right result but the wrong
// timing fails.
bool operator==(const FuseState& a, const FuseState& b) {
  return a.words == b.words && a.i == b.i && a.r == b.r && a.iff1 == b.iff1 && a.iff2 == b.iff2 &&
         a.im == b.im && a.halted == b.halted && a.tstates == b.tstates;
}

TEST(Z80Fuse, EveryCaseMatchesRegistersMemoryPortsAndTstates) {
  CORVINA_REQUIRE_TESTDATA(in_path, "z80/fuse/tests.in");
  CORVINA_REQUIRE_TESTDATA(expected_path, "z80/fuse/tests.expected");
  const std::vector<FuseCase> cases = load_cases(in_path, expected_path);
  // The loaded files must give exactly 1356 cases; a mismatched pair yields none and fails here.
  ASSERT_EQ(cases.size(), 1356u);

  // Both live on the heap because each holds a 64 KiB array.
  auto bus = std::make_unique<FuseBus>();
  auto expected_memory = std::make_unique<std::array<uint8_t, 65536>>();
  for (const FuseCase& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    fill_fuse_memory(bus->memory);
    apply_blocks(bus->memory, test_case.memory);
    *expected_memory = bus->memory;
    apply_blocks(*expected_memory, test_case.expected_memory);
    bus->port_writes.clear();

    // A fresh CPU for each case, so no state carries over from the previous case beyond what
    // load_state sets.
    Z80Cpu cpu;
    load_state(cpu, test_case.initial);
    uint64_t tstates = 0;
    while (tstates < test_case.initial.tstates) tstates += run_instruction(cpu, *bus);

    const FuseState actual = save_state(cpu, tstates);
    EXPECT_TRUE(actual == test_case.expected) << "expected " << hex_words(test_case.expected) << "\n  actual "
                                              << hex_words(actual);
    EXPECT_TRUE(bus->memory == *expected_memory) << "memory differs";
    EXPECT_EQ(bus->port_writes, test_case.expected_port_writes);
  }
}

}  // namespace
}  // namespace corvina
