// Cross-check against an independent disassembler, Debian's z80dasm: every
// opcode of every table is written to a binary file, one instruction per
// 16-byte slot (zeros after it, so that a disagreement on one instruction's
// length cannot shift the next), z80dasm lists the file with addresses and
// bytes, and each slot's line is compared by length and mnemonic.
//
// z80dasm spells a few things its own way; normalise() maps them onto ours.
// Encodings it refuses to show (undefined ED opcodes and the ED mirrors,
// prefixes before opcodes without an index form) are checked against the
// rules those lines follow instead.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_format.h"
#include "disasm/encodings.h"
#include "support/flat_bus.h"
#include "support/testdata.h"
#include "z80/disasm.h"

namespace corvina {
namespace {

namespace fs = std::filesystem;

constexpr int kSlotBytes = 16;

std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    std::error_code error;
    if (!folder.empty() && fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

// A fresh folder under the system's temporary directory, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "corvina-disasm-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code error;
    if (!path.empty()) fs::remove_all(path, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

struct ReferenceLine {
  std::string mnemonic;  // as z80dasm wrote it
  int length = 0;
  bool refused = false;  // z80dasm showed the bytes as data ("defb")
};

std::vector<std::string> tab_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) {
    if (!field.empty()) fields.push_back(field);
  }
  return fields;
}

bool is_address_field(const std::string& field) {
  return field.size() == 5 && field[0] == ';' &&
         std::all_of(field.begin() + 1, field.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// The lines of `z80dasm -a -t` by address: "<mnemonic>\t\t;<addr>\t<bytes>\t<ascii>".
std::map<uint16_t, ReferenceLine> parse_listing(const fs::path& listing) {
  std::map<uint16_t, ReferenceLine> lines;
  std::ifstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '\t') continue;
    const std::vector<std::string> fields = tab_fields(line);
    const auto address_field = std::find_if(fields.begin(), fields.end(), is_address_field);
    if (address_field == fields.end() || address_field + 1 == fields.end()) continue;
    ReferenceLine reference;
    reference.mnemonic = fields[0];
    reference.refused = fields[0].rfind("defb", 0) == 0;
    std::stringstream bytes(*(address_field + 1));
    std::string byte;
    while (bytes >> byte) ++reference.length;
    lines[static_cast<uint16_t>(std::stoi(address_field->substr(1), nullptr, 16))] = reference;
  }
  return lines;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "034h" and "01234h" (a leading zero, the digits, an "h") as "$34", "$1234".
std::string hex_numbers_as_dollar(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const bool starts_word = i == 0 || !is_word_char(text[i - 1]);
    size_t end = i + 1;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    const bool number = starts_word && text[i] == '0' && end > i + 1 && end < text.size() && text[end] == 'h' &&
                        (end + 1 == text.size() || !is_word_char(text[end + 1]));
    if (number) {
      out += '$' + text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// z80dasm's spelling of a mnemonic in ours.
std::string normalise(std::string text, uint16_t address) {
  if (text.rfind("sli ", 0) == 0) text = "sll " + text.substr(4);
  // "rlc (ix+005h) & ld b,(ix+005h)" is our "LD B,RLC (IX+$05)"; z80dasm also
  // writes the copy for BIT, which only tests and stores nothing.
  if (const size_t amp = text.find(" & "); amp != std::string::npos) {
    const std::string operation = text.substr(0, amp);
    const std::string copy = text.substr(amp + 3);  // "ld b,(ix+005h)"
    text = operation.rfind("bit", 0) == 0 ? operation : copy.substr(0, copy.find(',') + 1) + operation;
  }
  if (text.rfind("sub ", 0) == 0) text = "sub a," + text.substr(4);
  if (text == "in f,(c)") text = "in (c)";
  if (text.rfind("rst ", 0) == 0) {
    std::string value = text.substr(4);
    if (!value.empty() && value.back() == 'h') value.pop_back();
    return format("RST ${:02X}", std::stoi(value, nullptr, 16));
  }
  // Relative targets "$+54" / "$-126" count from the instruction's address.
  if (const size_t dollar = text.find('$'); dollar != std::string::npos) {
    size_t end = dollar + 2;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const auto target = static_cast<uint16_t>(address + std::stoi(text.substr(dollar + 1, end - dollar - 1)));
    text = text.substr(0, dollar) + format("${:04X}", target) + text.substr(end);
  }
  return upper(hex_numbers_as_dollar(text));
}

std::string our_mnemonic(const DisasmLine& line) { return upper(line.text.substr(14)); }

DisasmLine disassemble_at(test::FlatBus& bus, const std::array<uint8_t, 4>& bytes, uint16_t address) {
  bus.load(address, {bytes.begin(), bytes.end()});
  return disassemble(bus, address);
}

// What a line looks like when z80dasm refuses the encoding.
void expect_refused_encoding_rule(const test::Encoding& encoding, uint16_t address, const DisasmLine& line) {
  const std::array<uint8_t, 4>& bytes = encoding.bytes;
  test::FlatBus scratch;
  switch (encoding.group) {
    case test::EncodingGroup::index: {
      // No index form: the plain instruction, the prefix counted in the length
      // (and in relative targets, so the plain one starts after the prefix).
      const DisasmLine plain =
          disassemble_at(scratch, {bytes[1], bytes[2], bytes[3], 0}, static_cast<uint16_t>(address + 1));
      EXPECT_EQ(our_mnemonic(line), our_mnemonic(plain));
      EXPECT_EQ(line.length, plain.length + 1);
      break;
    }
    case test::EncodingGroup::ed:
      if (bytes[1] == 0x63 || bytes[1] == 0x6B) {
        // The long forms of LD (nn),HL and LD HL,(nn).
        const uint8_t short_form = bytes[1] == 0x63 ? 0x22 : 0x2A;
        const DisasmLine plain = disassemble_at(scratch, {short_form, bytes[2], bytes[3], 0}, 0x0000);
        EXPECT_EQ(our_mnemonic(line), our_mnemonic(plain));
        EXPECT_EQ(line.length, 4);
      } else {
        // The mirrors of NEG, RETN and IM, and the undefined opcodes as NOP.
        static const std::set<std::string> kMirrors = {"NOP", "NEG", "RETN", "IM 0", "IM 1", "IM 2"};
        EXPECT_TRUE(kMirrors.count(our_mnemonic(line))) << line.text;
        EXPECT_EQ(line.length, 2);
      }
      break;
    default:
      ADD_FAILURE() << "z80dasm refuses a documented encoding: " << line.text;
  }
}

void cross_check(const fs::path& z80dasm, uint8_t first_operand, uint8_t second_operand) {
  const std::vector<test::Encoding> encodings = test::all_encodings(first_operand, second_operand);
  ASSERT_LE(encodings.size() * kSlotBytes, 65536u);
  test::FlatBus bus;
  for (size_t i = 0; i < encodings.size(); ++i) {
    bus.load(static_cast<uint16_t>(i * kSlotBytes), {encodings[i].bytes.begin(), encodings[i].bytes.end()});
  }

  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path binary = dir.path / "encodings.bin";
  const fs::path listing = dir.path / "encodings.asm";
  {
    std::ofstream out(binary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bus.memory.data()),
              static_cast<std::streamsize>(encodings.size() * kSlotBytes));
  }
  // -a -t: address and bytes in a comment; -u: undocumented instructions in
  // the listing itself; -g 0: the file starts at address 0.
  const std::string command = format("'{}' -a -t -u -g 0 -o '{}' '{}' 2>/dev/null", z80dasm.string(),
                                     listing.string(), binary.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::map<uint16_t, ReferenceLine> reference = parse_listing(listing);

  for (size_t i = 0; i < encodings.size(); ++i) {
    const auto address = static_cast<uint16_t>(i * kSlotBytes);
    SCOPED_TRACE(test::hex_bytes(encodings[i].bytes));
    const DisasmLine line = disassemble(bus, address);
    const auto found = reference.find(address);
    ASSERT_NE(found, reference.end()) << "z80dasm has no line at the slot's address";
    if (found->second.refused) {
      expect_refused_encoding_rule(encodings[i], address, line);
      continue;
    }
    EXPECT_EQ(our_mnemonic(line), normalise(found->second.mnemonic, address)) << found->second.mnemonic;
    EXPECT_EQ(line.length, found->second.length);
  }
}

TEST(DisassemblerReference, AgreesWithZ80dasmOnEveryDocumentedEncoding) {
  const std::optional<fs::path> z80dasm = find_program("z80dasm");
  if (!z80dasm) {
    if (test::running_in_ci()) FAIL() << "z80dasm is missing under CI (Debian package z80dasm)";
    GTEST_SKIP() << "z80dasm not installed (Debian package z80dasm)";
  }
  // Negative and positive displacements and relative jumps, different words.
  for (const auto& [first, second] : {std::pair<uint8_t, uint8_t>{0x85, 0x12}, {0x34, 0x7F}}) {
    SCOPED_TRACE(format("operands {:02X} {:02X}", first, second));
    cross_check(*z80dasm, first, second);
  }
}

TEST(DisassemblerReference, NormaliserMapsZ80dasmSpellings) {
  const std::vector<std::tuple<std::string, uint16_t, std::string>> cases = {
      {"ld hl,01234h", 0, "LD HL,$1234"},
      {"ld (ix-07bh),012h", 0, "LD (IX-$7B),$12"},
      {"djnz $-126", 0x000A, "DJNZ $FF8C"},
      {"jr nz,$+54", 0x0200, "JR NZ,$0236"},
      {"rlc (ix+005h) & ld b,(ix+005h)", 0, "LD B,RLC (IX+$05)"},
      {"bit 0,(ix-07bh) & ld b,(ix-07bh)", 0, "BIT 0,(IX-$7B)"},
      {"sli c", 0, "SLL C"},
      {"sli (iy+005h) & ld b,(iy+005h)", 0, "LD B,SLL (IY+$05)"},
      {"sub ixl", 0, "SUB A,IXL"},
      {"in f,(c)", 0, "IN (C)"},
      {"rst 8", 0, "RST $08"},
      {"rst 38h", 0, "RST $38"},
  };
  for (const auto& [input, address, expected] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(normalise(input, address), expected);
  }
}

}  // namespace
}  // namespace corvina
