#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "core/chips/keyboard.h"
#include "core/chips/psg.h"

namespace corvina {
namespace {

// The CPC key(s) that each HostKey drives, copied from the host key table
// on its own (not from the matrix), so that a slip in either table shows as
// a name mismatch.
const std::array<std::vector<std::string_view>, HOST_KEY_COUNT> kHostKeyNames = {{
    {"A (Q)"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"H"}, {"I"}, {"J"},                      // 0-9
    {"K"}, {"L"}, {"M"}, {"N"}, {"O"}, {"P"}, {"Q (A)"}, {"R"}, {"S"}, {"T"},                      // 10-19
    {"U"}, {"V"}, {"W (Z)"}, {"X"}, {"Y"}, {"Z (W)"}, {"0"}, {"1"}, {"2"}, {"3"},                  // 20-29
    {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"Up"}, {"Down"}, {"Left"}, {"Right"},               // 30-39
    {"Return"}, {"Del"}, {"Clr"}, {"Escape"}, {"Tab"}, {"Space"}, {"CapsLock"}, {"Shift"},         // 40-47
    {"Shift"}, {"Ctrl"}, {"Ctrl"}, {"Copy"}, {"Copy"}, {"-"}, {"="}, {"="}, {":"}, {":"},          // 48-57
    {"ù"}, {","}, {";"}, {";"}, {")"}, {"f0"}, {"f1"}, {"f2"}, {"f3"}, {"f4"},                     // 58-67
    {"f5"}, {"f6"}, {"f7"}, {"f8"}, {"f9"}, {"Enter"}, {"."}, {"*"}, {"Shift", ":"}, {"="},        // 68-77
    {"Shift", "="}, {"-"},                                                                          // 78-79
}};

// Key names are unique across the matrix, so a name pins down one position.
TEST(HostKeyMatrix, MatrixKeyNamesAreUnique) {
  std::vector<std::string_view> names;
  for (const auto& line : MATRIX_KEY_NAMES) names.insert(names.end(), line.begin(), line.end());
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]) << i << " and " << j;
  }
}

TEST(HostKeyMatrix, EveryHostKeyReachesTheKeyOfTheSameName) {
  for (uint32_t key = 0; key < HOST_KEY_COUNT; ++key) {
    SCOPED_TRACE(testing::Message() << "HostKey " << key);
    const HostKeyPositions& entry = HOST_KEY_MATRIX[key];
    ASSERT_EQ(entry.count, kHostKeyNames[key].size());
    for (uint8_t i = 0; i < entry.count; ++i) {
      const MatrixPosition position = entry.positions[i];
      ASSERT_LT(position.row, KEYBOARD_LINES);
      ASSERT_LT(position.bit, 8);
      EXPECT_EQ(MATRIX_KEY_NAMES[position.row][position.bit], kHostKeyNames[key][i]);
    }
  }
}

// Pressing clears exactly the key's bits and nothing else; releasing restores
// a fully released matrix.
TEST(HostKeyMatrix, PressClearsAndReleaseSetsOnlyTheKeysBits) {
  for (uint32_t key = 0; key < HOST_KEY_COUNT; ++key) {
    SCOPED_TRACE(testing::Message() << "HostKey " << key);
    Psg psg;
    set_host_key(psg, static_cast<HostKey>(key), true);
    std::array<uint8_t, KEYBOARD_LINES> expected{};
    expected.fill(0xFF);
    const HostKeyPositions& entry = HOST_KEY_MATRIX[key];
    for (uint8_t i = 0; i < entry.count; ++i) {
      expected[entry.positions[i].row] &= static_cast<uint8_t>(~(1U << entry.positions[i].bit));
    }
    EXPECT_EQ(psg.keyboard_matrix, expected);
    set_host_key(psg, static_cast<HostKey>(key), false);
    for (uint8_t line : psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
    EXPECT_TRUE(psg.key_events.empty());
  }
}

TEST(HostKeyMatrix, KeypadDivideDrivesShiftAndColon) {
  Psg psg;
  set_host_key(psg, 47, true);  // host left Shift held throughout
  set_host_key(psg, 76, true);
  EXPECT_EQ(psg.keyboard_matrix[2], 0xDF) << "line 2 bit 5: Shift";
  EXPECT_EQ(psg.keyboard_matrix[3], 0x7F) << "line 3 bit 7: ':'";
  // The release sets both, though the host Shift is still down: the matrix
  // holds no count of who pressed a key.
  set_host_key(psg, 76, false);
  EXPECT_EQ(psg.keyboard_matrix[2], 0xFF);
  EXPECT_EQ(psg.keyboard_matrix[3], 0xFF);
}

TEST(HostKeyMatrix, KeysOutsideTheTableDoNothing) {
  Psg psg;
  for (int key : {80, 200, static_cast<int>(NO_HOST_KEY)}) {
    set_host_key(psg, static_cast<HostKey>(key), true);
  }
  for (uint8_t line : psg.keyboard_matrix) EXPECT_EQ(line, 0xFF);
}

}  // namespace
}  // namespace corvina
