// The firmware's own key translation tables, read from an OS ROM image: the
// reference for what each matrix position types with and without Shift.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/chips/psg.h"

namespace corvina::test {

// Three tables of 80 bytes, indexed by line x 8 + bit: the character (or
// token) a key gives alone, with Shift, and with Control.
struct KeyTranslationTables {
  std::array<uint8_t, 80> normal{};
  std::array<uint8_t, 80> shifted{};
  std::array<uint8_t, 80> control{};
};

// Finds the tables by the normal table's first line (cursor keys, f9, f6, f3,
// Enter, keypad full stop), which every CPC OS ROM shares; nothing when the
// pattern is absent or too close to the end.
std::optional<KeyTranslationTables> find_key_tables(std::span<const uint8_t> os_rom);

// The character the firmware reads from a keyboard matrix (0 = pressed): one
// key alone or with Shift; nothing when no key or more than one is pressed.
std::optional<uint8_t> typed_code(const KeyTranslationTables& tables,
                                  const std::array<uint8_t, KEYBOARD_LINES>& matrix);

}  // namespace corvina::test
