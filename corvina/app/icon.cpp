#include "corvina/app/icon.h"

#include <SDL.h>

#include <memory>
#include <string>

#include "corvina/panels/keyboard_picture.h"

extern "C" const unsigned char CORVINA_ICON_PNG[];
extern "C" const unsigned char CORVINA_ICON_PNG_end[];

namespace corvina {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

}  // namespace

std::span<const uint8_t> embedded_icon_png() {
  return {CORVINA_ICON_PNG, static_cast<size_t>(CORVINA_ICON_PNG_end - CORVINA_ICON_PNG)};
}

Result<void> set_window_icon(SDL_Window* window) {
  Result<RgbaImage> decoded = decode_png_rgba(embedded_icon_png());
  if (!decoded.ok()) return decoded.error();
  RgbaImage& icon = decoded.value();
  int bpp = 0;
  Uint32 r_mask = 0, g_mask = 0, b_mask = 0, a_mask = 0;
  // ABGR8888 holds the bytes R, G, B, A in memory on a little-endian host.
  if (SDL_PixelFormatEnumToMasks(SDL_PIXELFORMAT_ABGR8888, &bpp, &r_mask, &g_mask, &b_mask, &a_mask) == SDL_FALSE) {
    return make_error(SDL_GetError());
  }
  const std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(SDL_CreateRGBSurfaceFrom(
      icon.pixels.data(), static_cast<int>(icon.width), static_cast<int>(icon.height), bpp,
      static_cast<int>(icon.width * 4), r_mask, g_mask, b_mask, a_mask));
  if (!surface) return make_error(SDL_GetError());
  // SDL copies the pixels; the surface and the buffer can go afterwards.
  SDL_SetWindowIcon(window, surface.get());
  return {};
}

}  // namespace corvina
