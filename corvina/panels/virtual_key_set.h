// The set of keyboard-matrix positions held through the virtual keyboard: what
// the panel reports each frame and what the main loop compares with the
// previous frame's set to press and release matrix positions. No ImGui here,
// so the main loop's key-set diff can use it without the panel.
#pragma once

#include <set>

#include "core/chips/keyboard.h"

namespace corvina {

// Orders positions by line, then bit.
struct MatrixPositionOrder {
  bool operator()(const MatrixPosition& a, const MatrixPosition& b) const {
    return a.row != b.row ? a.row < b.row : a.bit < b.bit;
  }
};

using VirtualKeySet = std::set<MatrixPosition, MatrixPositionOrder>;

}  // namespace corvina
