/*
 * Decodes the PNG picture linked into the program into 8-bit RGBA pixels and uploads it once as
 * the keyboard panel's texture. embedded_keyboard_png gives the bytes, decode_png_rgba runs
 * libpng's simplified reader with a size bound, and decode_keyboard_picture also requires the
 * exact picture size the hit rectangles are measured in. ensure_keyboard_texture chains these and
 * stores the texture only on full success; on any failure it logs and leaves the texture absent,
 * so the next call decodes again.
 */
#include "corvina/panels/keyboard_picture.h"

#include <png.h>

#include "base/applog.h"
#include "base/text_format.h"

// The size is the distance between these two symbols, so the end symbol marks the byte after the
// last.
extern "C" const unsigned char CORVINA_KEYBOARD_PNG[];
extern "C" const unsigned char CORVINA_KEYBOARD_PNG_end[];

namespace corvina {
namespace {

// Far beyond any picture we embed; it bounds what a damaged header can make
// us allocate (8192 x 8192 x 4 bytes = 256 MB).
constexpr png_uint_32 MAX_PNG_SIDE = 8192;

// Frees libpng's decoding state whichever way the decode ends.
struct PngImageGuard {
  png_image& image;
  ~PngImageGuard() { png_image_free(&image); }
};

}  // namespace

std::span<const uint8_t> embedded_keyboard_png() {
  return {CORVINA_KEYBOARD_PNG, static_cast<size_t>(CORVINA_KEYBOARD_PNG_end - CORVINA_KEYBOARD_PNG)};
}

Result<RgbaImage> decode_png_rgba(std::span<const uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Declared before the first read, so every return below, including a failed begin, frees
  // libpng's state.
  PngImageGuard guard{image};
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return make_error(image.message);
  }
  // Both zero sides and oversized sides are rejected before the buffer is allocated.
  if (image.width == 0 || image.height == 0 || image.width > MAX_PNG_SIDE || image.height > MAX_PNG_SIDE) {
    return make_error(format("unsupported picture size {} x {}", image.width, image.height));
  }
  // 8-bit sRGB RGBA, not premultiplied; a picture without alpha gets 255.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage decoded;
  decoded.width = image.width;
  decoded.height = image.height;
  // Counted after the format is set to RGBA, so four bytes per pixel: 1801 x 873 x 4 = 6,289,092
  // bytes for the keyboard picture.
  decoded.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for packed rows, which is the layout the buffer was sized for.
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    return make_error(image.message);
  }
  return decoded;
}

Result<RgbaImage> decode_keyboard_picture() {
  Result<RgbaImage> decoded = decode_png_rgba(embedded_keyboard_png());
  if (!decoded.ok()) {
    return decoded;
  }
  // The hit rectangles are in picture pixels, so a picture of any other size would misplace every
  // key.
  if (decoded.value().width != KEYBOARD_PICTURE_WIDTH || decoded.value().height != KEYBOARD_PICTURE_HEIGHT) {
    return make_error(format("the keyboard picture is {} x {}, not {} x {}", decoded.value().width,
                             decoded.value().height, KEYBOARD_PICTURE_WIDTH, KEYBOARD_PICTURE_HEIGHT));
  }
  return decoded;
}

void ensure_keyboard_texture(KeyboardPanelState& state, const KeyboardTextureUpload& upload) {
  // Once a texture is set, later calls do nothing.
  if (state.texture.has_value()) {
    return;
  }
  const Result<RgbaImage> picture = decode_keyboard_picture();
  if (!picture.ok()) {
    log_message(format("Can't load the embedded keyboard image: {}", picture.error().message));
    return;
  }
  Result<ImTextureID> texture = upload(picture.value());
  if (!texture.ok()) {
    log_message(format("Can't load the embedded keyboard image: {}", texture.error().message));
    return;
  }
  state.texture = texture.value();
}

}  // namespace corvina
