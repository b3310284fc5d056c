// Saving a rendered frame as a PNG file (8-bit RGB, 800 x 600): for tests
// that keep the picture of a failed check and for the headless bench tool.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "core/machine/video.h"

namespace corvina {

// Writes the whole frame to `path`, replacing any file there. Fails with
// "Can't write the PNG file {path}: {reason}" (folder missing, not writable,
// disk full); never throws.
Result<void> write_frame_png(const FrameBuffer& frame, const std::filesystem::path& path);

}  // namespace corvina
