// Every opcode of every table, each with fixed operand bytes after it, for the
// tests that sweep the whole instruction set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvina::test {

enum class EncodingGroup { base, cb, ed, index, index_cb };

struct Encoding {
  EncodingGroup group;
  std::array<uint8_t, 4> bytes;  // the instruction, then operand filler
};

// One encoding per opcode of each table: base (no prefix bytes), CB xx,
// ED xx, DD/FD xx (no prefix bytes after the first) and DD CB d xx / FD CB d
// xx. The operands are the two bytes given, so calling this with a negative
// and a positive displacement covers both signs.
inline std::vector<Encoding> all_encodings(uint8_t first_operand, uint8_t second_operand) {
  auto is_prefix = [](int op) { return op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD; };
  std::vector<Encoding> encodings;
  for (int op = 0; op < 256; ++op) {
    const auto o = static_cast<uint8_t>(op);
    if (!is_prefix(op)) encodings.push_back({EncodingGroup::base, {o, first_operand, second_operand, 0}});
    encodings.push_back({EncodingGroup::cb, {0xCB, o, 0, 0}});
    encodings.push_back({EncodingGroup::ed, {0xED, o, first_operand, second_operand}});
    for (uint8_t prefix : {uint8_t{0xDD}, uint8_t{0xFD}}) {
      if (!is_prefix(op)) encodings.push_back({EncodingGroup::index, {prefix, o, first_operand, second_operand}});
      encodings.push_back({EncodingGroup::index_cb, {prefix, 0xCB, first_operand, o}});
    }
  }
  return encodings;
}

inline std::string hex_bytes(const std::array<uint8_t, 4>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace corvina::test
