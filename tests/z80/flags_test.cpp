/*
 * Checks where pack_flags puts the flags: sign goes to bit 7 (0x80) and carry to bit 0 (0x01).
 * Unpacking and then repacking returns each of the 256 bytes unchanged, and a fresh CPU's AF packs
 * to zero.
 */
#include <gtest/gtest.h>

#include "z80/registers.h"

namespace corvina {
namespace {

TEST(Flags, PackPlacesEachFlagOnItsBit) {
  Flags sign_only;
  sign_only.sign = 1;
  EXPECT_EQ(pack_flags(sign_only), 0x80);
  Flags carry_only;
  carry_only.carry = 1;
  EXPECT_EQ(pack_flags(carry_only), 0x01);
}

TEST(Flags, UnpackInvertsPackForEveryByte) {
  for (int value = 0; value < 256; ++value) {
    EXPECT_EQ(pack_flags(unpack_flags(static_cast<uint8_t>(value))), value);
  }
}

TEST(Flags, PackAfAfterResetIsZero) {
  Z80Cpu cpu;
  EXPECT_EQ(pack_af(cpu.main), 0x0000);
}

}  // namespace
}  // namespace corvina
