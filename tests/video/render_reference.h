// The renderer's plain reference: the same picture, drawn the slow way.
#pragma once

#include "core/machine/machine.h"
#include "core/machine/video.h"

namespace corvina::test {

void reference_render_screen(const Machine& machine, FrameBuffer& frame);

}  // namespace corvina::test
