// Where the keys of the virtual keyboard picture lie, in picture pixels, and
// which keyboard-matrix position each one presses. One table serves both the
// picture generator (tools/keyboard_picture draws a key at each rectangle)
// and the panel's hit testing, so what the user sees and what a click hits
// cannot drift apart. No ImGui or SDL here: the generator includes it alone.
//
// The order of the entries is part of the contract: the panel derives each
// key's interaction identity from its index, and the Return key's L-shaped
// outline takes its two rectangles in table order (upper part first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvina {

// The picture: 8-bit RGB, 1801 x 873 pixels.
inline constexpr uint32_t KEYBOARD_PICTURE_WIDTH = 1801;
inline constexpr uint32_t KEYBOARD_PICTURE_HEIGHT = 873;
// Height over width (873 / 1801), which sizes the keyboard window.
inline constexpr float KEYBOARD_PICTURE_ASPECT = 873.0f / 1801.0f;

// One hit rectangle: x grows to the right, y downwards; x0 < x1, y0 < y1.
struct VirtualKeyRect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  uint64_t line = 0;  // keyboard-matrix line 0-9
  uint8_t bit = 0;    // 0-7
};

inline constexpr size_t VIRTUAL_KEY_COUNT = 75;

// Comments name the key on the CPC's English keyboard at that matrix
// position; the picture shows the French legends (tools/keyboard_picture).
// Return (2, 2) is one L-shaped key made of two rectangles (31 above, 48
// below); Shift (2, 5) is two separate keys (52, 64). The joystick positions
// of line 9 other than DEL have no key.
inline constexpr std::array<VirtualKeyRect, VIRTUAL_KEY_COUNT> VIRTUAL_KEY_RECTS = {{
    {47.0f, 251.0f, 136.0f, 337.0f, 8, 2},  //  0 ESC
    {144.0f, 251.0f, 233.0f, 337.0f, 8, 0},  //  1 1
    {240.0f, 251.0f, 329.0f, 337.0f, 8, 1},  //  2 2
    {335.0f, 251.0f, 425.0f, 337.0f, 7, 1},  //  3 3
    {432.0f, 251.0f, 520.0f, 337.0f, 7, 0},  //  4 4
    {527.0f, 251.0f, 617.0f, 337.0f, 6, 1},  //  5 5
    {624.0f, 251.0f, 712.0f, 337.0f, 6, 0},  //  6 6
    {718.0f, 251.0f, 807.0f, 337.0f, 5, 1},  //  7 7
    {814.0f, 251.0f, 903.0f, 337.0f, 5, 0},  //  8 8
    {910.0f, 251.0f, 998.0f, 337.0f, 4, 1},  //  9 9
    {1005.0f, 251.0f, 1092.0f, 337.0f, 4, 0},  // 10 0
    {1099.0f, 251.0f, 1187.0f, 337.0f, 3, 1},  // 11 -
    {1194.0f, 251.0f, 1283.0f, 337.0f, 3, 0},  // 12 ^
    {1290.0f, 251.0f, 1378.0f, 337.0f, 2, 0},  // 13 CLR
    {1385.0f, 251.0f, 1474.0f, 337.0f, 9, 7},  // 14 DEL
    {1481.0f, 251.0f, 1571.0f, 337.0f, 1, 2},  // 15 f7
    {1578.0f, 251.0f, 1667.0f, 337.0f, 1, 3},  // 16 f8
    {1674.0f, 251.0f, 1762.0f, 337.0f, 0, 3},  // 17 f9
    {48.0f, 348.0f, 179.0f, 435.0f, 8, 4},  // 18 TAB
    {192.0f, 348.0f, 276.0f, 435.0f, 8, 3},  // 19 Q
    {288.0f, 348.0f, 374.0f, 435.0f, 7, 3},  // 20 W
    {386.0f, 348.0f, 471.0f, 435.0f, 7, 2},  // 21 E
    {483.0f, 348.0f, 567.0f, 435.0f, 6, 2},  // 22 R
    {580.0f, 348.0f, 663.0f, 435.0f, 6, 3},  // 23 T
    {675.0f, 348.0f, 759.0f, 435.0f, 5, 3},  // 24 Y
    {770.0f, 348.0f, 853.0f, 435.0f, 5, 2},  // 25 U
    {866.0f, 348.0f, 950.0f, 435.0f, 4, 3},  // 26 I
    {961.0f, 348.0f, 1044.0f, 435.0f, 4, 2},  // 27 O
    {1055.0f, 348.0f, 1140.0f, 435.0f, 3, 3},  // 28 P
    {1151.0f, 348.0f, 1237.0f, 435.0f, 3, 2},  // 29 @
    {1246.0f, 348.0f, 1332.0f, 435.0f, 2, 1},  // 30 [
    {1342.0f, 348.0f, 1474.0f, 439.5f, 2, 2},  // 31 RETURN (upper part)
    {1484.0f, 348.0f, 1571.0f, 435.0f, 2, 4},  // 32 f4
    {1580.0f, 348.0f, 1667.0f, 435.0f, 1, 4},  // 33 f5
    {1677.0f, 348.0f, 1761.0f, 435.0f, 0, 4},  // 34 f6
    {46.0f, 444.0f, 205.0f, 530.0f, 8, 6},  // 35 CAPS LOCK
    {216.0f, 444.0f, 301.0f, 530.0f, 8, 5},  // 36 A
    {313.0f, 444.0f, 399.0f, 530.0f, 7, 4},  // 37 S
    {409.0f, 444.0f, 493.0f, 530.0f, 7, 5},  // 38 D
    {505.0f, 444.0f, 589.0f, 530.0f, 6, 5},  // 39 F
    {601.0f, 444.0f, 685.0f, 530.0f, 6, 4},  // 40 G
    {698.0f, 444.0f, 781.0f, 530.0f, 5, 4},  // 41 H
    {793.0f, 444.0f, 875.0f, 530.0f, 5, 5},  // 42 J
    {889.0f, 444.0f, 970.0f, 530.0f, 4, 5},  // 43 K
    {983.0f, 444.0f, 1067.0f, 530.0f, 4, 4},  // 44 L
    {1079.0f, 444.0f, 1165.0f, 530.0f, 3, 5},  // 45 :
    {1174.0f, 444.0f, 1262.0f, 530.0f, 3, 4},  // 46 ;
    {1272.0f, 444.0f, 1360.0f, 530.0f, 2, 3},  // 47 ]
    {1370.0f, 439.5f, 1469.0f, 530.0f, 2, 2},  // 48 RETURN (lower part)
    {1485.0f, 444.0f, 1569.0f, 530.0f, 1, 5},  // 49 f1
    {1580.0f, 444.0f, 1667.0f, 530.0f, 1, 6},  // 50 f2
    {1676.0f, 444.0f, 1762.0f, 530.0f, 0, 5},  // 51 f3
    {46.0f, 540.0f, 250.0f, 626.0f, 2, 5},  // 52 SHIFT (left)
    {262.0f, 540.0f, 348.0f, 626.0f, 8, 7},  // 53 Z
    {359.0f, 540.0f, 445.0f, 626.0f, 7, 7},  // 54 X
    {456.0f, 540.0f, 541.0f, 626.0f, 7, 6},  // 55 C
    {552.0f, 540.0f, 637.0f, 626.0f, 6, 7},  // 56 V
    {648.0f, 540.0f, 732.0f, 626.0f, 6, 6},  // 57 B
    {743.0f, 540.0f, 827.0f, 626.0f, 5, 6},  // 58 N
    {840.0f, 540.0f, 922.0f, 626.0f, 4, 6},  // 59 M
    {934.0f, 540.0f, 1017.0f, 626.0f, 4, 7},  // 60 ,
    {1029.0f, 540.0f, 1112.0f, 626.0f, 3, 7},  // 61 .
    {1124.0f, 540.0f, 1210.0f, 626.0f, 3, 6},  // 62 /
    {1219.0f, 540.0f, 1304.0f, 626.0f, 2, 6},  // 63 backslash
    {1316.0f, 540.0f, 1475.0f, 626.0f, 2, 5},  // 64 SHIFT (right)
    {1483.0f, 540.0f, 1571.0f, 626.0f, 1, 7},  // 65 f0
    {1580.0f, 540.0f, 1667.0f, 626.0f, 0, 0},  // 66 cursor up
    {1676.0f, 540.0f, 1760.0f, 626.0f, 0, 7},  // 67 f.
    {46.0f, 636.0f, 249.0f, 721.0f, 2, 7},  // 68 CONTROL
    {260.0f, 636.0f, 422.0f, 721.0f, 1, 1},  // 69 COPY
    {431.0f, 636.0f, 1183.0f, 721.0f, 5, 7},  // 70 SPACE
    {1196.0f, 636.0f, 1474.0f, 721.0f, 0, 6},  // 71 ENTER
    {1484.0f, 636.0f, 1571.0f, 721.0f, 1, 0},  // 72 cursor left
    {1581.0f, 636.0f, 1667.0f, 721.0f, 0, 2},  // 73 cursor down
    {1677.0f, 636.0f, 1761.0f, 721.0f, 0, 1},  // 74 cursor right
}};

}  // namespace corvina
