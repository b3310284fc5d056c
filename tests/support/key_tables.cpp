/*
 * Reads the firmware's key translation tables out of an OS ROM image and decodes a keyboard matrix
 * with them. The first match of the line-0 pattern is taken as the start of the normal table. The
 * shifted and control tables follow it directly, 80 bytes each.
 */
#include "support/key_tables.h"

#include <algorithm>

#include "core/chips/keyboard.h"

namespace corvina::test {

std::optional<KeyTranslationTables> find_key_tables(std::span<const uint8_t> os_rom) {
  // Key codes of line 0: Up, Right, Down (0xF0-0xF3 cursor codes), f9, f6, f3
  // (0x80-0x89 function keys), Enter (0x8B), keypad "." (0x8A).
  constexpr std::array<uint8_t, 8> LINE_0 = {0xF0, 0xF3, 0xF1, 0x89, 0x86, 0x83, 0x8B, 0x8A};
  const auto found = std::search(os_rom.begin(), os_rom.end(), LINE_0.begin(), LINE_0.end());
  if (found == os_rom.end()) return std::nullopt;
  const auto offset = static_cast<size_t>(found - os_rom.begin());
  // All three tables must fit: a match 200 bytes before the end leaves fewer than 240 bytes, so
  // there are no tables.
  if (os_rom.size() - offset < 3 * 80) return std::nullopt;
  KeyTranslationTables tables;
  std::copy_n(os_rom.begin() + static_cast<std::ptrdiff_t>(offset), 80, tables.normal.begin());
  std::copy_n(os_rom.begin() + static_cast<std::ptrdiff_t>(offset + 80), 80, tables.shifted.begin());
  std::copy_n(os_rom.begin() + static_cast<std::ptrdiff_t>(offset + 160), 80, tables.control.begin());
  return tables;
}

// Scans every position, where a clear bit means pressed. Shift only sets a flag, and a second
// non-Shift key gives nothing. The control table is not consulted here.
std::optional<uint8_t> typed_code(const KeyTranslationTables& tables,
                                  const std::array<uint8_t, KEYBOARD_LINES>& matrix) {
  bool shift = false;
  std::optional<size_t> key;
  for (uint8_t row = 0; row < KEYBOARD_LINES; ++row) {
    for (uint8_t bit = 0; bit < 8; ++bit) {
      if ((matrix[row] & (1U << bit)) != 0) continue;
      if (MatrixPosition{row, bit} == CPC_SHIFT) {
        shift = true;
      } else if (key) {
        return std::nullopt;
      } else {
        key = row * 8U + bit;
      }
    }
  }
  // Shift held alone also gives nothing.
  if (!key) return std::nullopt;
  return shift ? tables.shifted[*key] : tables.normal[*key];
}

}  // namespace corvina::test
