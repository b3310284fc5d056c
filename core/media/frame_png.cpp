#include "core/media/frame_png.h"

#include <png.h>

#include <cstring>
#include <string>

#include "base/text_format.h"

namespace corvina {

Result<void> write_frame_png(const FrameBuffer& frame, const std::filesystem::path& path) {
  const std::string path_text = path.string();
  if (frame.pixels.size() < FRAME_BYTES) {
    return make_error(format("Can't write the PNG file {}: the frame holds {} bytes, not {}",
                             path_text, frame.pixels.size(), FRAME_BYTES));
  }
  // libpng's simplified API reports every failure (fopen, write, zlib)
  // through the image's message instead of a longjmp, which keeps C++
  // destructors out of harm's way.
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = FRAME_WIDTH;
  image.height = FRAME_HEIGHT;
  image.format = PNG_FORMAT_RGB;
  const int written = png_image_write_to_file(&image, path_text.c_str(), 0, frame.pixels.data(),
                                              static_cast<png_int_32>(FRAME_ROW_BYTES), nullptr);
  std::string reason = image.message;
  png_image_free(&image);
  if (written == 0) {
    if (reason.empty()) reason = "unknown libpng failure";
    return make_error(format("Can't write the PNG file {}: {}", path_text, reason));
  }
  return {};
}

}  // namespace corvina
